#include "PrizeAnnouncement.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "PictureLoader.h"
#include "TextConvert.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

namespace {
const QString kFamily = QStringLiteral("Tahoma");

// The largest type, at most maxPixels, in which the text fits the width on one line.
int FittingPixels(const QString& text, const QString& family, bool bold, int width, int maxPixels) {
    int pixels = std::max(1, maxPixels);
    QFont font(family);
    font.setBold(bold);
    while (pixels > 8) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
        pixels = pixels * 9 / 10;
    }
    return pixels;
}

// The title in its type, the item below in a smaller one.
QString AnnouncementHtml(const QString& title, const QString& item, int titlePixels, int itemPixels) {
    QString html =
        QStringLiteral(
            "<div style=\"font-family:%1; color:#ffe34d; font-size:%2px; font-weight:bold\">%3</div>")
            .arg(kFamily)
            .arg(titlePixels)
            .arg(title.toHtmlEscaped());
    if (!TrimText(item).isEmpty())
        html += QStringLiteral("<div style=\"font-family:%1; color:#ffffff; font-size:%2px\">奖品：%3</div>")
                    .arg(kFamily)
                    .arg(itemPixels)
                    .arg(item.toHtmlEscaped());
    return html;
}

} // namespace

TPrizeAnnouncement::TPrizeAnnouncement(TDrawModel* draw, QLabel* text, QLabel* picture, QWidget* names,
                                       std::function<QRect()> freeArea, QObject* parent)
    : QObject(parent), m_draw(draw), m_text(text), m_picture(picture), m_names(names),
      m_freeArea(std::move(freeArea)) {
    m_text->setTextFormat(Qt::RichText);
    connect(draw, &TDrawModel::announcementChanged, this, &TPrizeAnnouncement::follow);
}

void TPrizeAnnouncement::follow() {
    const bool on = !m_draw->announcedPrize().id.isEmpty();
    m_names->setVisible(!on);
    m_text->setVisible(on);
    m_picture->setVisible(false);
    if (on)
        place();
}

void TPrizeAnnouncement::place() {
    if (!m_text->isVisible())
        return;
    const TCurrentPrize& prize = m_draw->announcedPrize();
    const QRect area = m_freeArea();
    // The title as large as a quarter of the area's height allows and its width holds.
    const int titlePixels = FittingPixels(prize.Title, kFamily, true, area.width() - 20, area.height() / 4);
    const int itemPixels = FittingPixels(QStringLiteral("奖品：") + prize.PrizeTitle, kFamily, false,
                                         area.width() - 20, std::max(12, titlePixels / 2));
    m_text->setText(AnnouncementHtml(prize.Title, prize.PrizeTitle, titlePixels, itemPixels));
    m_text->setFixedWidth(area.width());
    m_text->adjustSize();
    const QString file =
        FileInsideFolder(DataFilePath(QString::fromUtf16(kPrizePictureFolder)), m_draw->announcedPicName());
    QPixmap picture;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        picture = LoadPicture(file);
    const int room = area.height() - m_text->height() - 10;
    if (!picture.isNull() && room > 40) {
        picture = picture.scaled(area.width(), room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_picture->setPixmap(picture);
        m_picture->resize(picture.size());
        const int top = area.top() + (area.height() - m_text->height() - 10 - picture.height()) / 2;
        m_text->move(area.left(), top);
        m_picture->move(area.left() + (area.width() - picture.width()) / 2, top + m_text->height() + 10);
        m_picture->setVisible(true);
        m_picture->raise();
    } else {
        m_text->move(area.left(), area.top() + (area.height() - m_text->height()) / 2);
    }
    m_text->raise();
}
