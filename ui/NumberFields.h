#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Number-only text boxes take the typed digits 0 to 9 and Backspace; every other typed
// character is discarded, and pasted or input-method text that is not all digits is refused.
void InstallDigitFilter(QLineEdit* edit);

// Up and down arrows beside a text box: each step adds or takes 1 within the limits, as do the
// arrow keys in the box; at a limit they stop. A typed value is not limited.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    explicit TUpDown(QWidget* parent = nullptr);
    void setBuddy(QLineEdit* edit);
    void setRange(int minimum, int maximum);
    void stepUp();
    void stepDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int delta);

    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum = 0;
    int m_maximum = 100;
};
