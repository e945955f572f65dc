/*
 * Makes a QLineEdit number-only and pairs it with an arrow widget that steps its value.
 * InstallDigitFilter stacks two guards: an event filter that swallows typed non-digits and a
 * validator for pasted or composed text. TUpDown works on a buddy edit given by setBuddy, and its
 * buttons and the buddy's arrow keys all go through step, which reads, clamps and rewrites the
 * text.
 */
#include "NumberFields.h"

#include "TextConvert.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
class TDigitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Only printable key text without Ctrl or Alt is checked, so Backspace, Enter and
            // shortcuts such as Ctrl+V reach the edit.
            if (!text.isEmpty() && text[0].isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                for (const QChar c : text)
                    if (c < u'0' || c > u'9')
                        return true; // discarded
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void InstallDigitFilter(QLineEdit* edit) {
    edit->installEventFilter(new TDigitFilter(edit));
    // Pasted text and input-method text go through the validator: digits only there too.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        // The buttons take no focus, so clicking them leaves the caret in the buddy, and
        // auto-repeat keeps stepping while one is held.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(18, 12);
        layout->addWidget(b);
    }
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_up, &QToolButton::clicked, this, &TUpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &TUpDown::stepDown);
}

void TUpDown::setBuddy(QLineEdit* edit) {
    m_buddy = edit;
    edit->installEventFilter(this);
}

void TUpDown::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

void TUpDown::stepUp() {
    step(1);
}

void TUpDown::stepDown() {
    step(-1);
}

void TUpDown::step(int delta) {
    if (!m_buddy)
        return;
    // Text that does not parse, such as an empty box, counts as the minimum. With range 1 to 10,
    // "10" stepped up stays 10, "" stepped down gives 1, and a typed "50" stepped up gives 10.
    const qint64 current = TryStrToInt(m_buddy->text()).value_or(m_minimum);
    const auto next = std::clamp<qint64>(current + delta, m_minimum, m_maximum); // stops at the limits
    m_buddy->setText(QString::number(next));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    // Only the current buddy's Up and Down keys are consumed; other keys and other watched objects
    // go on as usual.
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
