#pragma once

#include <QStringView>
#include <QUrl>

// Where the screens' QML files are served from. Every program that loads a screen asks here,
// which also links the module's type registration into it.
namespace Screens {

// The address of a screen file of the module ("Main.qml").
[[nodiscard]] QUrl url(QStringView fileName);

} // namespace Screens
