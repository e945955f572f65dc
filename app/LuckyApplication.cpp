#include "LuckyApplication.h"

#include "MessageBoxes.h"
#include "TextConvert.h"

TLuckyApplication::TLuckyApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("luckydraw"));
    setApplicationDisplayName(AppTitle());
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
