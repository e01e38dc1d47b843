#include "ui/screens.h"

// Generated with the QML module; registers its C++ types.
void qml_register_types_Tavrolin();

namespace Screens {

QUrl url(QStringView fileName)
{
    // In a static link nothing else refers to the registration, and the linker would drop it.
    volatile auto registration = &qml_register_types_Tavrolin;
    Q_UNUSED(registration);
    QString address = QStringLiteral("qrc:/Tavrolin/");
    address += fileName;
    return QUrl(address);
}

} // namespace Screens
