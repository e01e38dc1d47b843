#include "translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace {

const QString translatorName = QStringLiteral("tavrolin-translations");

// The first of the user's preferred languages decides; on Unix QLocale::system() takes them
// from LANGUAGE, else LC_ALL, LC_MESSAGES or LANG.
bool prefersChinese(const QLocale &locale)
{
    const QStringList languages = locale.uiLanguages();
    const QLocale first = languages.isEmpty() ? locale : QLocale(languages.first());
    return first.language() == QLocale::Chinese;
}

} // namespace

bool installTranslations(const QLocale &locale)
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app != nullptr);
    // Owned by the application, so that it lives as long as the texts it translates.
    delete app->findChild<QTranslator *>(translatorName, Qt::FindDirectChildrenOnly);
    if (prefersChinese(locale)) {
        return false;
    }
    auto translator = std::make_unique<QTranslator>(app);
    translator->setObjectName(translatorName);
    if (!translator->load(QStringLiteral(":/i18n/tavrolin_en.qm"))) {
        qWarning("the English catalogue is missing from the resources; the texts stay Chinese");
        return false;
    }
    QCoreApplication::installTranslator(translator.release());
    return true;
}
