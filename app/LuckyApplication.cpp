#include "LuckyApplication.h"

#include "EventPump.h"
#include "MessageBoxes.h"
#include "SqliteTable3.h"
#include "TextConvert.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// The fonts the stage and the settings name by default, mapped to look-alikes that a Linux
// desktop has, so that they never fall back to an unrelated serif face.
void substituteNamedFonts() {
    const QStringList sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), sans);
    QFont::insertSubstitutions(QStringLiteral("Tekton Pro"), sans);
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont::insertSubstitutions(QStringLiteral("SimSun"), {QStringLiteral("Noto Serif CJK SC"),
                                                          QStringLiteral("WenQuanYi Micro Hei")});
}
} // namespace

TLuckyApplication::TLuckyApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // No display name: the platform would append it to every caption ("确认 — 瑞澜抽奖软件").
    setApplicationName(QStringLiteral("luckydraw"));
    // A data file held by another program: the windows repaint while the connection waits.
    SetDatabaseWaitHook(&KeepResponsive);
    // Qt's own buttons and dialogs in Chinese, like the program's texts.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    substituteNamedFonts();
}

bool TLuckyApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAppError& e) {
        ShowExceptionBox(e.message());
    } catch (const std::exception& e) {
        ShowExceptionBox(QString::fromUtf8(e.what()));
    }
    return false;
}
