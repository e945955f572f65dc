#include "StageLayout.h"

#include "ui_ufrmMain.h"

#include "AppPaths.h"
#include "IniHelper.h"
#include "PictureLoader.h"
#include "TStageLabel.h"
#include "TextConvert.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

// Distances and fractions are kept in the state, so passing through a tiny size (the slide-in starts one
// pixel high) loses nothing.
void reanchor(TAnchorState& state, const QSize& oldSize, const QSize& newSize) {
    QWidget* w = state.widget;
    const QRect r = w->geometry();
    if (r != state.placed) { // placed by the stage itself since: measure afresh
        state.centreX = (r.left() + r.width() / 2.0) / std::max(1, oldSize.width());
        state.centreY = (r.top() + r.height() / 2.0) / std::max(1, oldSize.height());
        state.farX = oldSize.width() - (r.left() + r.width());
        state.farY = oldSize.height() - (r.top() + r.height());
        state.width = r.width();
        state.height = r.height();
    }
    const auto axis = [](int start, int length, int far, double centre, bool nearEdge, bool farEdge, int size,
                         int* newLength) {
        *newLength = length;
        if (nearEdge && farEdge) {
            *newLength = std::max(0, size - far - start);
            return start;
        }
        if (farEdge)
            return size - far - length;
        if (nearEdge)
            return start;
        return static_cast<int>(centre * size - length / 2.0);
    };
    const int a = state.anchors;
    int width = 0;
    int height = 0;
    const int left = axis(r.left(), state.width, state.farX, state.centreX, a & AnchorLeft, a & AnchorRight,
                          newSize.width(), &width);
    const int top = axis(r.top(), state.height, state.farY, state.centreY, a & AnchorTop, a & AnchorBottom,
                         newSize.height(), &height);
    w->setGeometry(left, top, width, height);
    state.placed = w->geometry();
}

int TMenuIconStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_SmallIconSize)
        return m_iconSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void styleLabel(QWidget* label, const QString& family, int pixelSize, bool bold, const QColor& color) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->adjustSize();
}

TNameWidths MeasureNameWidths(const QStringList& pool, const QFont& font) {
    TNameWidths widths;
    if (pool.isEmpty())
        return widths;
    const QFontMetrics metrics(font);
    const qsizetype step = std::max<qsizetype>(1, pool.size() / 2000);
    std::vector<int> sample;
    sample.reserve(static_cast<size_t>(pool.size() / step + 1));
    for (qsizetype i = 0; i < pool.size(); i += step)
        sample.push_back(metrics.horizontalAdvance(pool[i]));
    std::sort(sample.begin(), sample.end());
    const double points = std::max(1.0, font.pointSizeF());
    widths.typicalPerPoint = sample[(sample.size() - 1) * 9 / 10] / points;
    widths.widestPerPoint = sample.back() / points;
    return widths;
}

void PlaceShownNames(TStageLabel& stageLabel, const QFont& configuredFont, const QRect& area,
                     const QSize& stage, const QRect& subTitle, const TNameWidths* poolWidths) {
    TStageLabel* label = &stageLabel;
    const int lines = label->lineCount();
    // As many columns as needed, at the largest size up to the configured one at which every
    // name fits the area. Widths grow with the size: the widths the label measured at its current
    // size are scaled while searching, and measured again only when the size found is another.
    const double configured = std::max(2.0, configuredFont.pointSizeF());
    const double current = std::max(1.0, label->font().pointSizeF());
    const double widestPerPoint = poolWidths ? poolWidths->typicalPerPoint : label->widestLine() / current;
    const auto columnsAt = [&](double points, double widest) {
        QFont font = configuredFont;
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        const int rows = area.height() / std::max(1, metrics.lineSpacing());
        if (rows < 1)
            return 0;
        const int columns = (lines + rows - 1) / rows;
        const double needed = columns * widest + (columns - 1) * double(metrics.height());
        return needed <= area.width() ? columns : 0;
    };
    double size = configured;
    if (columnsAt(configured, widestPerPoint * configured) == 0) {
        double low = 2.0;
        double high = configured;
        for (int step = 0; step < 14 && high - low > 0.25; ++step) {
            const double middle = (low + high) / 2;
            if (columnsAt(middle, widestPerPoint * middle) > 0)
                low = middle;
            else
                high = middle;
        }
        size = low;
    }
    int columns = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        QFont font = configuredFont;
        font.setPointSizeF(size);
        if (label->font() != font)
            label->setFont(font);
        columns = columnsAt(size, poolWidths ? widestPerPoint * size : label->widestLine());
        if (columns > 0 || size <= 2.0)
            break;
        size = std::max(2.0, size * 0.95);
    }
    if (columns == 0) // more names than fit at the smallest size: as many columns as the width holds
        columns = std::max(1, area.width() /
                                  std::max(1, label->widestLine() + QFontMetrics(label->font()).height()));
    label->setColumns(columns);
    if (poolWidths) {
        // Columns of the pool's usual width; one holding a longer name grows as far as the area
        // allows, and a name longer still is drawn smaller in it.
        const int gap = columns > 1 ? QFontMetrics(label->font()).height() : 0;
        const int fits = std::max(1, (area.width() - (columns - 1) * gap) / columns);
        label->setColumnWidth(std::min(fits, static_cast<int>(std::ceil(widestPerPoint * size))));
        label->setAvailableWidth(area.width());
    } else {
        label->setColumnWidth(0);
        label->setAvailableWidth(0);
    }
    label->adjustSize();
    if (columns == 1 && size == configured) {
        // A small press: one name per line, placed as always but never outside the area.
        const int left = (stage.width() - label->width()) / 2;
        const int top = (stage.height() + subTitle.y() - subTitle.height() - label->height()) / 2;
        label->move(std::clamp(left, area.left(), area.right() + 1 - label->width()),
                    std::clamp(top, area.top(), area.bottom() + 1 - label->height()));
        return;
    }
    label->move(area.left() + (area.width() - label->width()) / 2,
                area.top() + std::max(0, (area.height() - label->height()) / 2));
}

void ApplyTitleSetting(QLabel* label, const QString& prefix, const QString& defaultText, int designTop,
                       int defaultSize, const QString& defaultColor, int screenWidth,
                       const std::function<void(const std::function<void()>&)>& applySetting) {
    const QString ini = QString::fromUtf16(kConfigFile);
    const QString main = QStringLiteral("Main");
    const QString text = IniReadString(main, prefix, defaultText, ini);
    const auto margin = [&](const QString& key) {
        return SaneMargin(IniReadInteger(main, prefix + key, 0, ini));
    };
    const int top = margin(QStringLiteral("Top"));
    const int bottom = margin(QStringLiteral("Bottom"));
    const int left = margin(QStringLiteral("Left"));
    const int right = margin(QStringLiteral("Right"));
    const QString family =
        IniReadString(main, prefix + QStringLiteral("Font"), QStringLiteral("Tahoma"), ini);
    const int size =
        SaneFontSize(IniReadInteger(main, prefix + QStringLiteral("FontSize"), defaultSize, ini));
    const QString color = IniReadString(main, prefix + QStringLiteral("FontColor"), defaultColor, ini);

    label->setText(text);
    QFont font = label->font();
    font.setFamily(family);
    font.setPointSize(size);
    label->setFont(font);
    applySetting([&] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(StringToColor(color)));
        label->setPalette(palette);
    });
    label->adjustSize();
    label->move((screenWidth - label->width()) / 2 + left - right, top + designTop - bottom);
    label->setVisible(true);
}

void PlacePrizeDisplay(TStageLabel* titleLabel, QLabel* picture, int stageWidth, const QString& title,
                       const QString& prizeTitle, const QString& picName) {
    QString text = QStringLiteral("奖项：") + title;
    if (!TrimText(prizeTitle).isEmpty())
        text += QStringLiteral("\r奖品：") + prizeTitle;
    titleLabel->setText(text);
    titleLabel->adjustSize();
    // Its left edge on the picture's, as laid out, but never past the right edge of the stage.
    titleLabel->move(std::max(0, std::min(picture->x(), stageWidth - 5 - titleLabel->width())),
                     titleLabel->y());
    const QString file = FileInsideFolder(DataFilePath(QString::fromUtf16(kPrizePictureFolder)), picName);
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        picture->setPixmap(LoadPicture(file));
        picture->move(picture->x(), titleLabel->y() + titleLabel->height() + 5);
    } else {
        picture->clear();
    }
}

void ShowLuckyText(TStageLabel& label, const QFont& configuredFont, int stageWidth, const QString& text) {
    label.setColumns(1);
    label.setColumnWidth(0);
    label.setAvailableWidth(0);
    if (label.font() != configuredFont)
        label.setFont(configuredFont);
    label.setText(text);
    label.adjustSize();
    // Never wider than the stage, whatever size is configured and however long a name is.
    const int room = stageWidth - 40;
    if (label.width() > room && room > 0) {
        QFont smaller = configuredFont;
        smaller.setPointSizeF(std::max(2.0, configuredFont.pointSizeF() * room / label.width()));
        label.setFont(smaller);
        label.adjustSize();
    }
}

void StyleStageLabels(Ui::TFrmMain& ui, const QSize& stage) {
    const QColor yellow = ColorToQColor(StringToColor(QStringLiteral("clYellow")));
    const QColor white = ColorToQColor(StringToColor(QStringLiteral("clWhite")));
    const QColor window = ColorToQColor(StringToColor(QStringLiteral("clWindow")));
    styleLabel(ui.lblLucky, QStringLiteral("Tahoma"), 40, false, yellow);
    styleLabel(ui.lblMainTitle, QStringLiteral("Tahoma"), 47, true, white);
    styleLabel(ui.lblSubTitle, QStringLiteral("Tahoma"), 33, true, yellow);
    styleLabel(ui.lblCurrentPrize, QStringLiteral("Tahoma"), 17, false, yellow);
    styleLabel(ui.lblTime, QStringLiteral("Tahoma"), 16, false, window);
    styleLabel(ui.lblPrizeTitle, QStringLiteral("Tekton Pro"), 19, false, yellow);
    styleLabel(ui.lblTips, QStringLiteral("Tahoma"), 16, false, window);
    // Keep the stated distances to the edges with this platform's font metrics.
    const int w = stage.width();
    const int h = stage.height();
    ui.lblTime->move(6, h - 8 - ui.lblTime->height());
    ui.lblTips->move(w - 7 - ui.lblTips->width(), h - 8 - ui.lblTips->height());
    ui.lblCurrentPrize->move(ui.lblCurrentPrize->x(), h - 5 - ui.lblCurrentPrize->height());
    ui.lblPrizeTitle->move(w - 27 - ui.lblPrizeTitle->width(), ui.lblPrizeTitle->y());
}

QRect StageFreeArea(const Ui::TFrmMain& ui, const QSize& stage) {
    // Between the sub-title and the bottom strip, and left of the prize display when one is shown.
    const int margin = 8;
    const int side = 20;
    const int top = ui.lblSubTitle->geometry().bottom() + 1 + margin;
    const int bottom = ui.imgBottom->y() - margin;
    int right = stage.width() - side;
    const bool prizeShown =
        !TrimText(ui.lblPrizeTitle->text()).isEmpty() || !ui.imgPrizePic->pixmap().isNull();
    if (prizeShown)
        right = std::max(stage.width() * 2 / 3,
                         std::min(right, std::min(ui.imgPrizePic->x(), ui.lblPrizeTitle->x()) - margin));
    return {side, top, std::max(1, right - side), std::max(1, bottom - top)};
}
