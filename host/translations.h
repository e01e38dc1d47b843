#pragma once

#include <QLocale>

// Tavrolin's texts are written in Chinese; a locale whose first language is Chinese (zh_CN,
// zh_TW, any zh) keeps them, any other gets the English catalogue. Installs the choice on the
// running application, replacing an earlier one; true when the English catalogue is in use.
// The host calls it once at its start, before any text is made, with QLocale::system().
bool installTranslations(const QLocale &locale);
