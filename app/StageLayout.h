#pragma once

#include <QProxyStyle>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QColor;
class QFont;
class QLabel;
class QWidget;
class TStageLabel;

enum TAnchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// How a child of the stage follows the client area's size.
struct TAnchorState {
    TAnchorState(QWidget* w, int a) : widget(w), anchors(a) {}
    QWidget* widget = nullptr;
    int anchors = 0;
    QRect placed;         // where the anchoring last put it; another place was set by the stage
    double centreX = 0.0; // centre as a fraction of the client area, for unanchored axes
    double centreY = 0.0;
    int farX = 0; // distance from the right and bottom edges, for anchored axes
    int farY = 0;
    int width = 0; // size as placed, kept while the area is too small to hold it
    int height = 0;
};

// Keeps a child's distance to the edges it is anchored to; along an axis with neither edge
// anchored it keeps its centre at the same fraction of the client area.
void reanchor(TAnchorState& state, const QSize& oldSize, const QSize& newSize);

// Draws the menu's icons at the size of its image list.
class TMenuIconStyle : public QProxyStyle {
public:
    explicit TMenuIconStyle(int iconSize) : m_iconSize(iconSize) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

private:
    int m_iconSize;
};

namespace Ui {
class TFrmMain;
}
// The stage's labels in their designed fonts and colours, at their distances to the edges.
void StyleStageLabels(Ui::TFrmMain& ui, const QSize& stage);
// Where the names of a press may stand: between the sub-title and the bottom strip, clear of the
// prize display when one is shown.
QRect StageFreeArea(const Ui::TFrmMain& ui, const QSize& stage);

// The label in that font and colour, sized to its text.
void styleLabel(QWidget* label, const QString& family, int pixelSize, bool bold, const QColor& color);

// How wide the names of a pool are, per point of type: most of them (the 90th percentile) and the
// widest, from a sample of at most 2,000. Measured once at the start press, so that a roll keeps
// one layout from its first tick to its last.
struct TNameWidths {
    double typicalPerPoint = 0;
    double widestPerPoint = 0;
};
TNameWidths MeasureNameWidths(const QStringList& pool, const QFont& font);

// The names of a press in the free area: as many columns as needed, at the largest size up to the
// configured one at which every name fits; a small press stands as always, in one column. With
// the pool's widths the size and columns come from them, the same for every tick, and a name too
// long for its column is drawn smaller in it instead of shrinking every other.
void PlaceShownNames(TStageLabel& label, const QFont& configuredFont, const QRect& area, const QSize& stage,
                     const QRect& subTitle, const TNameWidths* poolWidths = nullptr);

// A title of the stage as Config.ini sets it (text, margins, font, size, colour), centred on the
// screen's width at its designed height. applySetting runs what may fail on a bad value.
void ApplyTitleSetting(QLabel* label, const QString& prefix, const QString& defaultText, int designTop,
                       int defaultSize, const QString& defaultColor, int screenWidth,
                       const std::function<void(const std::function<void()>&)>& applySetting);

// The prize beside the names: "奖项：" and the title, "奖品：" and the item when there is one, and
// the prize's picture below them when its file is in the picture folder.
void PlacePrizeDisplay(TStageLabel* titleLabel, QLabel* picture, int stageWidth, const QString& title,
                       const QString& prizeTitle, const QString& picName);

// A text other than a press (the prompt, the board) in one column at the configured size, or
// smaller where it would be wider than the stage.
void ShowLuckyText(TStageLabel& label, const QFont& configuredFont, int stageWidth, const QString& text);
