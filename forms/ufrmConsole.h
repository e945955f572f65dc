#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmConsole;
}
class QAction;
class QPushButton;
class QTimer;
class TDrawModel;

// The operator's console, on the operator's screen while the stage is on the audience screen:
// the current prize, round and press size, the names on the stage (all as the draw model says), each prize's
// winners, the next prize, and the stage menu's commands as buttons. Space works here as on the stage.
class TfrmConsole : public QWidget {
    Q_OBJECT

public:
    explicit TfrmConsole(TDrawModel* draw, QWidget* parent = nullptr);
    ~TfrmConsole() override;

    // The stage menu's commands, which the console's buttons trigger by name.
    // Each button follows its command's enabled state and text.
    void setStageCommands(const QList<QAction*>& commands);

    // Brings the console up to date with the stage now (it otherwise follows calmly).
    void RefreshNow();
    // A notice for the operator that must not interrupt the draw (a sound that cannot be played).
    void ShowNotice(const QString& text);
    void LoadScreens();
    void btnSpaceClick();
    void cbbAudienceScreenChange();

Q_SIGNALS:
    // The operator chose another screen for the audience (already stored in Config.ini).
    void audienceScreenChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // While two screens are in use, closing is quitting the program, asked first.
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshNames();
    void refreshPrizes();
    QString prizeText() const;
    QAction* command(const char* name) const;
    void trigger(const char* name);

    std::unique_ptr<Ui::TfrmConsole> ui;
    TDrawModel* m_draw;
    QList<QAction*> m_commands;
    QList<std::pair<QPushButton*, const char*>> m_forwards; // button, the command it gives
    QTimer* m_calm = nullptr;
    bool m_prizesStale = true;
    QStringList m_shownNames; // what the name list shows now
    // As the database held them at the last read: each prize's winners and places, whether any
    // place is left, and which of the last press's winners are winners still.
    struct TStoredCount {
        qint64 had = 0;
        qint64 all = 0;
    };
    QHash<QString, TStoredCount> m_stored;
    bool m_allDrawn = false;
    QSet<QString> m_lastPressStored;
};
