#include "StageSphere.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "IniHelper.h"
#include "TStageLabel.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCamera = 3.2;            // the eye's distance from the centre, in radii
constexpr double kTilt = 0.32;             // the sphere leans towards the audience
constexpr double kSlowTurn = 2 * kPi / 20; // one turn in 20 s
constexpr double kFastTurn = 2 * kPi / 1.8;
constexpr double kFlightSeconds = 0.65;
constexpr double kFlightSpread = 0.25; // the last card takes off this much after the first
constexpr double kDimmed = 0.07;       // the sphere behind the winners
constexpr int kFrameMs = 33;

// How far from the centre the sphere's rim appears, in radii, seen from the camera.
double rimFactor() {
    const double z = 1 / kCamera;
    return std::sqrt(1 - z * z) * (kCamera - 1) / (kCamera - z);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The cards

void TSphereCards::setStyle(const QFont& font, const QColor& color) {
    if (font == m_font && color == m_color)
        return;
    m_font = font;
    m_color = color;
    m_images.clear();
    m_plates.clear();
    setArea(m_area);
}

void TSphereCards::setPixelRatio(double ratio) {
    ratio = std::clamp(ratio, 1.0, 4.0);
    if (ratio == m_ratio)
        return;
    m_ratio = ratio;
    m_images.clear();
    m_plates.clear();
    setArea(m_area);
}

void TSphereCards::setArea(const QRect& area) {
    m_area = area;
    const double half = std::min(area.width(), area.height()) / 2.0;
    // The front cards' type follows the sphere's size, up to the names' own size and no smaller
    // than a name on the stage may be.
    const double configured = std::max(1, QFontInfo(m_font).pixelSize());
    const double pixels = std::round(std::clamp(half * 0.07, 14.0, std::max(14.0, configured)));
    if (pixels != m_pixels) {
        m_pixels = pixels;
        m_images.clear();
        m_plates.clear();
    }
    const double cardHalfHeight = m_pixels * 0.8;
    const double cardHalfWidth = m_pixels * 2.2; // a name of three or four characters
    const double room = std::min(area.height() / 2.0 - cardHalfHeight, area.width() / 2.0 - cardHalfWidth);
    m_radius = std::max(0.0, room / rimFactor());
    for (TCard& card : m_cards)
        imageOf(card.name);
}

void TSphereCards::spread() {
    // A golden-angle spiral from pole to pole: every card has about the same room.
    const auto count = static_cast<double>(m_cards.size());
    const double golden = kPi * (3 - std::sqrt(5.0));
    for (size_t i = 0; i < m_cards.size(); ++i) {
        const double y = 1 - 2 * (static_cast<double>(i) + 0.5) / count;
        const double ring = std::sqrt(std::max(0.0, 1 - y * y));
        const double phi = golden * static_cast<double>(i);
        m_cards[i].x = std::cos(phi) * ring;
        m_cards[i].y = y;
        m_cards[i].z = std::sin(phi) * ring;
    }
}

void TSphereCards::setNames(const QStringList& names) {
    const qsizetype count = std::min<qsizetype>(names.size(), kMostCards);
    if (static_cast<qsizetype>(m_cards.size()) != count) {
        m_cards.assign(static_cast<size_t>(count), {});
        spread();
    }
    for (qsizetype i = 0; i < count; ++i) {
        m_cards[static_cast<size_t>(i)].name = names[i];
        m_cards[static_cast<size_t>(i)].out = false;
        imageOf(names[i]);
    }
    dropUnusedImages();
}

QStringList TSphereCards::names() const {
    QStringList names;
    for (const TCard& card : m_cards)
        if (!card.out)
            names << card.name;
    return names;
}

TSphereCards::TPlaced TSphereCards::placed(const TCard& card) const {
    const double c = std::cos(m_angle), s = std::sin(m_angle);
    const double x = c * card.x + s * card.z;
    const double z1 = -s * card.x + c * card.z;
    const double y = std::cos(kTilt) * card.y - std::sin(kTilt) * z1;
    const double z = std::sin(kTilt) * card.y + std::cos(kTilt) * z1;
    TPlaced p;
    p.scale = (kCamera - 1) / (kCamera - z);    // 1 at the front, about half at the back
    const double toPixels = m_radius * p.scale; // the rim stands at the room's edge
    p.centre = QPointF(m_area.center().x() + 0.5 + x * toPixels, m_area.center().y() + 0.5 - y * toPixels);
    p.depth = (z + 1) / 2;
    return p;
}

void TSphereCards::turn(double radians) {
    m_angle = std::fmod(m_angle + radians, 2 * kPi);
}

QRectF TSphereCards::cardRect(const QString& name) const {
    const int index = cardOf(name);
    if (index < 0)
        return {};
    const TCard& card = m_cards[static_cast<size_t>(index)];
    const auto image = m_images.constFind(card.name);
    if (image == m_images.constEnd())
        return {};
    return rectOf(placed(card), *image);
}

QRectF TSphereCards::rectOf(const TPlaced& p, const QImage& image) const {
    const QSizeF size = image.deviceIndependentSize() * p.scale;
    QRectF rect(p.centre - QPointF(size.width() / 2, size.height() / 2), size);
    // A long name at the rim stays inside the sphere's rectangle.
    const QRectF area(m_area);
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    return rect;
}

void TSphereCards::paint(QPainter& painter, double brightness) const {
    struct TDraw {
        const TCard* card;
        TPlaced at;
    };
    std::vector<TDraw> cards;
    cards.reserve(m_cards.size());
    for (const TCard& card : m_cards)
        if (!card.out)
            cards.push_back({&card, placed(card)});
    std::sort(cards.begin(), cards.end(),
              [](const TDraw& a, const TDraw& b) { return a.at.depth < b.at.depth; });
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const TDraw& d : cards) {
        const auto image = m_images.constFind(d.card->name);
        if (image == m_images.constEnd())
            continue;
        const QRectF rect = rectOf(d.at, *image);
        painter.setOpacity(brightness * (0.18 + 0.82 * d.at.depth * d.at.depth));
        if (d.at.scale > 0.985) { // the nearest cards as made: sharp
            painter.drawImage(rect.topLeft().toPoint(), *image);
        } else {
            // Smoothing where the cards can be read; the far ones are faint and pass quickly.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, d.at.depth > 0.45);
            painter.drawImage(rect, *image);
        }
    }
    painter.setOpacity(1);
}

int TSphereCards::cardOf(const QString& name) const {
    for (size_t i = 0; i < m_cards.size(); ++i)
        if (!m_cards[i].out && m_cards[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void TSphereCards::showPicks(const QStringList& picks) {
    if (m_cards.empty())
        return;
    // A tick of a large press shows as many of its names as the front of the sphere holds: each
    // new name is a card to make, and a tick comes every tenth of a second.
    const qsizetype shown = std::min(
        {picks.size(), static_cast<qsizetype>(m_cards.size()), static_cast<qsizetype>(kMostPicksShown)});
    QHash<QString, int> cardOfName;
    cardOfName.reserve(static_cast<qsizetype>(m_cards.size()));
    for (size_t i = 0; i < m_cards.size(); ++i)
        cardOfName.insert(m_cards[i].name, static_cast<int>(i));
    std::vector<bool> holdsPick(m_cards.size(), false);
    for (qsizetype i = 0; i < shown; ++i)
        if (const auto at = cardOfName.constFind(picks[i]); at != cardOfName.constEnd())
            holdsPick[static_cast<size_t>(*at)] = true;
    // The picks not on a card yet go to the cards nearest the front.
    std::vector<int> order(m_cards.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> depth(m_cards.size());
    for (size_t i = 0; i < m_cards.size(); ++i)
        depth[i] = placed(m_cards[i]).depth;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return depth[static_cast<size_t>(a)] > depth[static_cast<size_t>(b)]; });
    size_t next = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        if (cardOfName.contains(picks[i]))
            continue;
        while (next < order.size() && holdsPick[static_cast<size_t>(order[next])])
            ++next;
        if (next == order.size())
            break;
        TCard& card = m_cards[static_cast<size_t>(order[next])];
        holdsPick[static_cast<size_t>(order[next])] = true;
        cardOfName.remove(card.name);
        card.name = picks[i];
        card.out = false;
        cardOfName.insert(card.name, order[next]);
        imageOf(card.name);
    }
    dropUnusedImages();
}

int TSphereCards::giveNameToNearCard(const QString& name, const std::vector<bool>& taken) {
    int best = -1;
    double bestDepth = -1;
    for (size_t i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i].out || (i < taken.size() && taken[i]))
            continue;
        const double depth = placed(m_cards[i]).depth;
        if (depth > bestDepth) {
            bestDepth = depth;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) {
        m_cards[static_cast<size_t>(best)].name = name;
        imageOf(name);
    }
    return best;
}

const QImage* TSphereCards::cardImage(const QString& name) {
    return &imageOf(name);
}

void TSphereCards::takeOut(int card) {
    if (card >= 0 && card < cardCount())
        m_cards[static_cast<size_t>(card)].out = true;
}

qint64 TSphereCards::imageBytes() const {
    qint64 bytes = 0;
    for (const QImage& image : m_images)
        bytes += image.sizeInBytes();
    return bytes;
}

void TSphereCards::dropUnusedImages() {
    if (m_images.size() <= 2 * kMostCards)
        return;
    QSet<QString> used;
    for (const TCard& card : m_cards)
        used.insert(card.name);
    for (auto it = m_images.begin(); it != m_images.end();)
        it = used.contains(it.key()) ? std::next(it) : m_images.erase(it);
}

// The cards' plates, one per width: most names are as wide as some other.
const QImage& TSphereCards::plate(int width, int height) {
    const auto found = m_plates.constFind(width);
    if (found != m_plates.constEnd() && found->height() == height)
        return *found;
    // In the screen's own pixels, so that a laptop scaled to 150% shows sharp cards.
    QImage image(QSize(width, height) * m_ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = m_color;
    edge.setAlpha(170);
    painter.setPen(QPen(edge, std::max(1.0, m_pixels / 14)));
    painter.setBrush(QColor(12, 10, 36, 185));
    const double round = m_pixels * 0.25;
    painter.drawRoundedRect(QRectF(image.rect()).adjusted(0.75, 0.75, -0.75, -0.75), round, round);
    painter.end();
    return *m_plates.insert(width, image);
}

// A name's card: a dark glass plate edged in the names' colour, so that it reads on the stage's
// picture and on a plain background alike. Made once per name and size.
const QImage& TSphereCards::imageOf(const QString& name) {
    const auto found = m_images.constFind(name);
    if (found != m_images.constEnd())
        return *found;
    QFont font = m_font;
    font.setPixelSize(static_cast<int>(m_pixels));
    const QFontMetricsF metrics(font);
    const double pad = m_pixels * 0.45;
    const double most = m_pixels * 7;
    QString text = name;
    if (metrics.horizontalAdvance(text) > most)
        text = metrics.elidedText(text, Qt::ElideRight, most);
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * pad));
    const int height = static_cast<int>(std::ceil(m_pixels * 1.55));
    QImage image = plate(std::max(1, width), std::max(1, height)).copy();
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(m_color);
    painter.drawText(QRectF(image.rect()), Qt::AlignCenter, text);
    painter.end();
    return *m_images.insert(name, image);
}

// ---------------------------------------------------------------------------------------------
// The view

TStageSphere::TStageSphere(TDrawModel* draw, TStageLabel* names, std::function<bool()> namesOnStage,
                           QWidget* stage)
    : QWidget(stage), m_draw(draw), m_names(names), m_namesOnStage(std::move(namesOnStage)) {
    setObjectName(QStringLiteral("stageSphere"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_frames = new QTimer(this);
    m_frames->setObjectName(QStringLiteral("tmrSphere"));
    m_frames->setTimerType(Qt::PreciseTimer);
    m_frames->setInterval(kFrameMs);
    connect(m_frames, &QTimer::timeout, this, &TStageSphere::step);
    m_clock.start();

    // A StageEffect changed in Config.ini by hand is taken at the draw's next step: at the press
    // that shows a prize or starts a roll (before the names roll), or else after the roll.
    connect(draw, &TDrawModel::stateChanged, this, [this] {
        takeEditedEffect();
        follow();
    });
    connect(draw, &TDrawModel::prizeChanged, this, [this] {
        if (takeEditedEffect())
            follow();
    });
    connect(draw, &TDrawModel::announcementChanged, this, &TStageSphere::follow);
    connect(draw, &TDrawModel::rollStarted, this, [this] {
        m_front.clear();
        sampleNames();
        follow();
    });
    connect(draw, &TDrawModel::namesChanged, this, [this] {
        if (m_on && m_draw->DrawState() == TDrawState::Rolling)
            m_cards.showPicks(m_draw->shownNames());
    });
    connect(draw, &TDrawModel::winnersStored, this, [this] {
        if (!std::exchange(m_awaitingStore, false) || std::exchange(m_takeOffPending, true))
            return;
        QTimer::singleShot(0, this, [this] { // after the press's handler
            m_takeOffPending = false;
            takeOff();
        });
    });
    // Names that could not be stored stay on the stage as they are, for the next press to store.
    connect(draw, &TDrawModel::problem, this, &TStageSphere::standAsTheyAre);
    connect(draw, &TDrawModel::failed, this, &TStageSphere::standAsTheyAre);
    connect(draw, &TDrawModel::poolChanged, this, [this] {
        m_sampled = false;
        // Mid-roll too: a card never shows someone deleted meanwhile.
        if (m_on && m_mode != TMode::Behind)
            sampleNames();
        follow();
    });
}

TStageSphere::~TStageSphere() = default;

void TStageSphere::setOn(bool on) {
    m_wantOn = on;
    m_effectStamp = IniFileStamp(QString::fromUtf16(kConfigFile)); // the file it was read from
    follow();
}

bool TStageSphere::takeEditedEffect() {
    const quint64 stamp = IniFileStamp(QString::fromUtf16(kConfigFile));
    if (stamp == m_effectStamp)
        return false;
    m_effectStamp = stamp;
    const bool on = StageEffectSetting() == TStageEffect::Sphere;
    return std::exchange(m_wantOn, on) != on;
}

void TStageSphere::setStyle(const QFont& font, const QColor& color) {
    m_cards.setStyle(font, color);
    update();
}

void TStageSphere::place(const QRect& freeArea) {
    land();
    setGeometry(freeArea);
    m_cards.setPixelRatio(devicePixelRatioF());
    m_cards.setArea(rect());
    update();
}

// A sample of the pool, each name once: the cards' names while the prize waits and as a roll
// begins.
void TStageSphere::sampleNames() {
    const QStringList& pool = m_draw->candidatePool();
    QStringList names;
    QSet<QString> seen;
    const qsizetype want = std::min<qsizetype>(pool.size(), TSphereCards::kMostCards);
    if (pool.size() <= 4 * TSphereCards::kMostCards) {
        std::vector<qsizetype> order(static_cast<size_t>(pool.size()));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), m_random);
        for (qsizetype i : order) {
            if (names.size() == want)
                break;
            if (!seen.contains(pool[i]) && !pool[i].isEmpty()) {
                seen.insert(pool[i]);
                names << pool[i];
            }
        }
    } else {
        std::uniform_int_distribution<qsizetype> any(0, pool.size() - 1);
        for (int tries = 0; names.size() < want && tries < 20 * TSphereCards::kMostCards; ++tries) {
            const QString& name = pool[any(m_random)];
            if (!seen.contains(name) && !name.isEmpty()) {
                seen.insert(name);
                names << name;
            }
        }
    }
    m_cards.setNames(names);
    m_sampled = !pool.isEmpty();
}

TStageSphere::TMode TStageSphere::wantedMode() const {
    const TDrawState state = m_draw->DrawState();
    if (!m_on || state == TDrawState::ShowingResults || state == TDrawState::Idle ||
        !m_draw->announcedPrize().id.isEmpty() || m_cards.cardCount() == 0 || !m_names)
        return TMode::Hidden;
    if (state == TDrawState::Rolling)
        return TMode::Spinning;
    if (m_namesOnStage())
        return TMode::Behind;
    return state == TDrawState::Ready ? TMode::Turning : TMode::Hidden;
}

void TStageSphere::follow() {
    if (m_on != m_wantOn && m_draw->DrawState() != TDrawState::Rolling) { // never in the middle of a roll
        m_on = m_wantOn;
        if (m_on && !m_sampled)
            sampleNames();
    }
    const TMode was = m_mode;
    m_mode = wantedMode();
    if (m_mode == TMode::Hidden) {
        land();
        hide();
        if (m_names)
            m_names->setVeiled(false);
        return;
    }
    if (m_mode == TMode::Behind && was == TMode::Spinning) {
        // The names stand on the stage: their cards fly there once they are stored.
        m_names->setVeiled(true);
        m_awaitingStore = true;
    } else if (m_mode != TMode::Behind) {
        m_awaitingStore = false;
        land();
        m_names->setVeiled(true);
    } else if (!flying() && !m_takeOffPending && !m_awaitingStore) {
        m_names->setVeiled(false);
    }
    if (was == TMode::Hidden && m_mode == TMode::Behind)
        m_brightness = kDimmed;
    if (was == TMode::Hidden && m_mode == TMode::Turning && !m_draw->candidatePool().isEmpty())
        sampleNames(); // back from the board or the prompt: none of the winners since
    show();
}

void TStageSphere::standAsTheyAre() {
    if (std::exchange(m_awaitingStore, false) && m_names)
        m_names->setVeiled(false);
}

void TStageSphere::takeOff() {
    if (m_mode != TMode::Behind || !m_names || !m_namesOnStage() || !isVisible()) {
        if (m_names)
            m_names->setVeiled(false);
        return;
    }
    TStageLabel& label = *m_names;
    // The label's own picture of the names is where each flight ends, pixel for pixel.
    const double ratio = devicePixelRatioF();
    m_labelPicture = QImage(label.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_labelPicture.setDevicePixelRatio(ratio);
    m_labelPicture.fill(Qt::transparent);
    label.setVeiled(false);
    label.render(&m_labelPicture, QPoint(), QRegion(), QWidget::DrawChildren);
    label.setVeiled(true);
    const QPoint offset = label.pos() - pos();
    std::vector<int> lines;
    for (int i = 0; i < label.lineCount(); ++i)
        if (label.linePage(i) == label.page() && !label.line(i).isEmpty())
            lines.push_back(i);
    std::vector<bool> taken(static_cast<size_t>(m_cards.cardCount()), false);
    m_flights.clear();
    m_front.clear();
    const auto count = static_cast<double>(lines.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        const int i = lines[n];
        const QString name = label.line(i);
        TFlight flight;
        flight.source = label.lineRect(i);
        flight.to = flight.source.translated(offset);
        flight.delay = count > 1 ? kFlightSpread * static_cast<double>(n) / (count - 1) : 0;
        int card = m_cards.cardOf(name);
        if (card < 0 || taken[static_cast<size_t>(card)])
            card = m_cards.giveNameToNearCard(name, taken);
        if (card >= 0) {
            taken[static_cast<size_t>(card)] = true;
            flight.from = m_cards.cardRect(name);
            flight.card = card;
            flight.cardPicture = *m_cards.cardImage(name);
        } else { // more names than cards: out of the sphere's heart
            flight.from = QRectF(QPointF(m_cards.area().center()), QSizeF(1, 1));
        }
        m_flights.push_back(flight);
        m_front << name;
    }
    for (const TFlight& flight : m_flights)
        m_cards.takeOut(flight.card);
    m_flightTime = 0;
    if (m_flights.empty())
        land();
    update();
}

void TStageSphere::land() {
    if (m_flights.empty() && m_labelPicture.isNull())
        return;
    m_flights.clear();
    m_labelPicture = QImage();
    if (m_names && m_mode == TMode::Behind)
        m_names->setVeiled(false);
    update();
}

void TStageSphere::step() {
    const qint64 now = m_clock.elapsed();
    const double dt = std::clamp((now - m_lastStep) / 1000.0, 0.0, 0.1);
    m_lastStep = now;
    if (window()->isMinimized())
        return;
    const bool spinning = m_mode == TMode::Spinning;
    const double speed = spinning ? kFastTurn : kSlowTurn;
    m_speed += (speed - m_speed) * (1 - std::exp(-dt / (spinning ? 0.12 : 0.5)));
    const double brightness = m_mode == TMode::Behind ? kDimmed : 1.0;
    m_brightness += (brightness - m_brightness) * (1 - std::exp(-dt / 0.3));
    m_cards.turn(m_speed * dt);
    if (!m_flights.empty()) {
        m_flightTime += dt;
        if (m_flightTime >= kFlightSeconds + kFlightSpread)
            land();
    }
    update();
}

void TStageSphere::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_lastStep = m_clock.elapsed();
    m_frames->start();
}

void TStageSphere::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_frames->stop(); // nothing moves where nobody sees it
}

void TStageSphere::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_cards.paint(painter, m_brightness);
    for (const TFlight& flight : m_flights) {
        const double t = std::clamp((m_flightTime - flight.delay) / kFlightSeconds, 0.0, 1.0);
        const double e = 1 - std::pow(1 - t, 3);
        const QRectF to(flight.to);
        const QRectF rect(flight.from.left() + (to.left() - flight.from.left()) * e,
                          flight.from.top() + (to.top() - flight.from.top()) * e,
                          flight.from.width() + (to.width() - flight.from.width()) * e,
                          flight.from.height() + (to.height() - flight.from.height()) * e);
        if (!flight.cardPicture.isNull()) { // the card fades as the name takes its place
            painter.setOpacity(1 - e);
            painter.drawImage(rect, flight.cardPicture);
        }
        painter.setOpacity(e);
        const double ratio = m_labelPicture.devicePixelRatio();
        const QRectF source(QPointF(flight.source.topLeft()) * ratio, QSizeF(flight.source.size()) * ratio);
        painter.drawImage(rect, m_labelPicture, source);
    }
}
