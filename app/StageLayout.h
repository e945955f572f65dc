#pragma once

#include <QFont>
#include <QProxyStyle>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QColor;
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
// Where the names of a press may stand: below the titles, above the bottom strip, clear of the
// prize display when one is shown.
QRect StageFreeArea(const Ui::TFrmMain& ui, const QSize& stage);

// The label in that font and colour, sized to its text.
void styleLabel(QWidget* label, const QString& family, int pixelSize, bool bold, const QColor& color);

// How wide the names of a pool are, per point of type: most of them (the 90th percentile), and a
// sample of at most 2,000, widest first. Measured once at the start press, so that a roll keeps
// one layout from its first tick to its last.
struct TNameWidths {
    double typicalPerPoint = 0;
    std::vector<double> samplePerPoint;
};
TNameWidths MeasureNameWidths(const QStringList& pool, const QFont& font);

// No name of a press is drawn smaller than this: 14 px at 1024 x 768, more on a larger stage.
double SmallestNamePixels(const QSize& stage);
// The size a press is read at from the back of the room: 20 px at 1024 x 768, more on a larger
// stage. A press that does not fit at it (or the configured size, when that is smaller) goes to
// pages; only a long name is drawn smaller, down to the smallest size.
double ReadableNamePixels(const QSize& stage);
// A name takes at most this many rows of text: more would read as winners of their own. What two
// rows at the smallest size cannot hold is left off, the second row ending in "…".
constexpr int kMostNamePieces = 2;

// How the names of a press stand: their size, columns and rows, and the smallest size a long name
// may take before it takes two rows. When the press needs more rows than the area has at the
// smallest size, the label shows it in pages.
struct TNamesLayout {
    double points = 0;
    int columns = 1;
    int columnWidth = 0;
    int mostRows = 0;
    double smallestPixels = 0;
    bool asDesigned = false; // a small press at the configured size, placed as always
};
// The largest size up to the configured one at which the press fits the area in columns as wide as
// most of the pool's names, with the rows its longer names are expected to take; where it does not
// fit at the readable size, the largest size that needs no more pages than that.
TNamesLayout DecideNamesLayout(int names, const TNameWidths& widths, const QFont& configuredFont,
                               const QRect& area, const QSize& stage, double dpi);

// The names of a press on the stage. Their layout is decided once per roll from the pool's widths
// and kept for every tick; it is decided again only when the area or the font changes.
class TShownNames {
public:
    // At the start press.
    void measurePool(const QStringList& pool, const QFont& font);
    void place(TStageLabel& label, const QFont& configuredFont, const QRect& area, const QSize& stage,
               const QRect& subTitle);

private:
    struct TKey {
        int names = 0;
        QFont font;
        QRect area;
        QSize stage;
        bool operator==(const TKey&) const = default;
    };
    TNameWidths m_widths;
    bool m_measured = false;
    QFont m_measuredFace; // the font the widths were measured in, at one size
    std::optional<TKey> m_decidedFor;
    TNamesLayout m_layout;
};

// The operator turns the pages of a press: PageDown or the right arrow for the next, PageUp or the
// left arrow for the one before. True when the key is one of them.
bool TurnNamesPage(TStageLabel& label, int key);

// The bottom line between the clock and the tip: centred on the stage where it fits, else in the
// room between them, in smaller type where it is wider than that room.
void PlaceBottomLine(QLabel* line, const QWidget* clock, const QWidget* tips, const QSize& stage);
// A notice for the operator in the tip's place at the right end of the bottom strip: at most two
// fifths of the stage wide, in smaller type where it is wider. The bottom line then keeps clear of it.
void PlaceNoticeLine(QLabel* notice, const QSize& stage);

// A title of the stage as Config.ini sets it (text, margins, font, size, colour), centred on the
// screen's width at its designed height. applySetting runs what may fail on a bad value.
void ApplyTitleSetting(QLabel* label, const QString& prefix, const QString& defaultText, int designTop,
                       int defaultSize, const QString& defaultColor, int screenWidth,
                       const std::function<void(const std::function<void()>&)>& applySetting);

// The prize beside the names: "奖项：" and the title, "奖品：" and the item when there is one, and
// the prize's picture below them when its file is in the picture folder. It takes at most the
// picture's width or three tenths of the stage, a longer line smaller or on two rows, so that the
// names keep their room.
void PlacePrizeDisplay(TStageLabel* titleLabel, QLabel* picture, int stageWidth, const QString& title,
                       const QString& prizeTitle, const QString& picName);

// A text other than a press (the prompt, the board) in one column at the configured size, or
// smaller where it would be wider than the stage.
void ShowLuckyText(TStageLabel& label, const QFont& configuredFont, int stageWidth, const QString& text);
