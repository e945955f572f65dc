#pragma once

#include <QObject>
#include <QRect>
#include <functional>

class QLabel;
class QWidget;
class TDrawModel;

// Before each prize's first roll, when the setting is on: its title, item and picture stand large
// in the stage's free area, and the names' label gives them the room, until the start press.
class TPrizeAnnouncement : public QObject {
public:
    TPrizeAnnouncement(TDrawModel* draw, QLabel* text, QLabel* picture, QWidget* names,
                       std::function<QRect()> freeArea, QObject* parent);
    // Lays it out again in the free area (the stage was resized, the titles changed).
    void place();
    // An announcement stands on the stage: the names' label gives it the room.
    bool isOn() const;

private:
    void follow();

    TDrawModel* m_draw;
    QLabel* m_text;
    QLabel* m_picture;
    QWidget* m_names;
    std::function<QRect()> m_freeArea;
};
