#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <random>
#include <vector>

class QTimer;
class TDrawModel;
class TStageLabel;

// Name cards spread evenly over a turning sphere, drawn with no widget so that a frame can be
// drawn into any image. Each name's card is made once, as an image, and a frame only places the
// images: no text is laid out while the sphere turns.
class TSphereCards {
public:
    static constexpr int kMostCards = 300;
    static constexpr int kMostPicksShown = 60;

    // The names' font and colour; the cards are made again.
    void setStyle(const QFont& font, const QColor& color);
    // Device pixels per pixel of the screen the cards are shown on.
    void setPixelRatio(double ratio);
    // The rectangle the sphere stands in, cards included.
    void setArea(const QRect& area);
    const QRect& area() const { return m_area; }
    // New names for the cards, each on one card: at most kMostCards of them.
    void setNames(const QStringList& names);
    // The names of a tick go onto the cards nearest the front, as many as there are cards.
    void showPicks(const QStringList& picks);
    // Turned by that angle about the upright axis.
    void turn(double radians);
    double angle() const { return m_angle; }
    // Far cards first, each as large and bright as it is near; brightness 1 is full.
    void paint(QPainter& painter, double brightness) const;

    int cardCount() const { return static_cast<int>(m_cards.size()); }
    QStringList names() const;
    // Where the card of that name stands now, and its image (an empty rectangle when no card
    // shows the name). A name can be given to a card for that.
    QRectF cardRect(const QString& name) const;
    const QImage* cardImage(const QString& name);
    // The name is put on the nearest card that is not one of `taken` (and not flown): its index.
    int giveNameToNearCard(const QString& name, const std::vector<bool>& taken);
    int cardOf(const QString& name) const;
    // A card taken out of the sphere is not drawn until the cards get new names.
    void takeOut(int card);
    // Bytes held by the card images.
    qint64 imageBytes() const;
    double namePixels() const { return m_pixels; }

private:
    struct TCard {
        double x = 0, y = 0, z = 0; // on the unit sphere, before turning
        QString name;
        bool out = false;
    };
    struct TPlaced {
        QPointF centre;
        double scale = 1;
        double depth = 0; // 0 at the back, 1 at the front
    };
    TPlaced placed(const TCard& card) const;
    QRectF rectOf(const TPlaced& at, const QImage& image) const;
    const QImage& imageOf(const QString& name);
    const QImage& plate(int width, int height);
    void spread();
    void dropUnusedImages();

    QFont m_font;
    QColor m_color = Qt::yellow;
    QRect m_area;
    double m_radius = 0;
    double m_pixels = 14;
    double m_angle = 0;
    double m_ratio = 1;
    std::vector<TCard> m_cards;
    QHash<QString, QImage> m_images;
    QHash<int, QImage> m_plates;
};

// The stage's second way to show a draw: the names on a turning sphere of cards. It watches the
// draw as the names' label does and never decides anything: it turns slowly while a prize waits,
// spins with the tick's names on its cards while they roll, and after a stop press flies the cards
// of the names on the stage to the places the label gives them, then lets the label show them.
class TStageSphere : public QWidget {
    Q_OBJECT

public:
    // names: the stage's label of the names; it is veiled while the sphere shows the names.
    // namesOnStage: whether the label holds the names of a press (not the prompt).
    TStageSphere(TDrawModel* draw, TStageLabel* names, std::function<bool()> namesOnStage, QWidget* stage);
    ~TStageSphere() override;

    // As the stage read StageEffect; a later change of the file is read again by the sphere
    // itself at the draw's next step.
    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setStyle(const QFont& font, const QColor& color);
    // The part of the stage the sphere may use.
    void place(const QRect& freeArea);
    // Shown or hidden, veiling the label or not, after anything the stage changed.
    void follow();
    // The cards' flight to the front is over at once (the stage changed under it).
    void land();
    // The names of a stop press could not be stored: they stand on the stage as they are, no card
    // flies. Called before the box that says so, which would otherwise stand over veiled names.
    void standAsTheyAre();
    bool flying() const { return !m_flights.empty(); }
    // The names whose cards flew to the front at the last stop press, until the next roll.
    const QStringList& frontNames() const { return m_front; }
    const TSphereCards& cards() const { return m_cards; }
    // One frame's step, as the frame timer takes it: the sphere turns by the time since the last.
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class TMode : quint8 { Hidden, Turning, Spinning, Behind };
    TMode wantedMode() const;
    // Reads StageEffect again when Config.ini changed since it was last read; true when the
    // wanted effect changed with it.
    bool takeEditedEffect();
    void sampleNames();
    void takeOff();

    struct TFlight {
        QRectF from;
        QRect to;     // in the sphere's coordinates
        QRect source; // in the label's picture
        int card = -1;
        QImage cardPicture;
        double delay = 0; // seconds after the take-off
    };

    TDrawModel* m_draw;
    QPointer<TStageLabel> m_names;
    std::function<bool()> m_namesOnStage;
    TSphereCards m_cards;
    bool m_on = false;
    bool m_wantOn = false;     // as the setting says: taken when no roll is on
    quint64 m_effectStamp = 0; // IniFileStamp of Config.ini when m_wantOn was read from it
    TMode m_mode = TMode::Hidden;
    bool m_sampled = false; // the cards have names of the pool as it is now
    QTimer* m_frames = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastStep = 0;
    double m_speed = 0;      // radians a second
    double m_brightness = 1; // of the sphere; it dims behind the winners
    std::vector<TFlight> m_flights;
    QStringList m_front;
    QImage m_labelPicture; // the label as it shows the names, the flights' last frames
    double m_flightTime = 0;
    bool m_takeOffPending = false;
    bool m_awaitingStore = false;                  // the roll stopped: its names fly once they are stored
    std::mt19937 m_random{std::random_device{}()}; // which names the cards show: no part of the draw
};
