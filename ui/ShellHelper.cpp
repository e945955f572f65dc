/*
 * Opens a path with the desktop's default handler. If a hook is set, the path is handed to the
 * hook instead.
 */
#include "ShellHelper.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<void(const QString&)>& hook() {
    static std::function<void(const QString&)> h;
    return h;
}
} // namespace

void SetOpenFolderHook(std::function<void(const QString&)> h) {
    hook() = std::move(h);
}

void OpenFolder(const QString& path) {
    if (hook()) {
        hook()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
