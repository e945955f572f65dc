#pragma once

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TfrmAbsent;
}

// A winner as the absence window lists it.
struct TListedWinner {
    qint64 id = 0;
    QString name;
    QString prize;
};

// Lists the winners, newest press first, with a check box each and a reason for all.
class TfrmAbsent : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbsent(const QList<TListedWinner>& winners, QWidget* parent = nullptr);
    ~TfrmAbsent() override;
    QList<qint64> checkedIds() const;
    QString reason() const;

private:
    std::unique_ptr<Ui::TfrmAbsent> ui;
    QList<TListedWinner> m_winners;
};

// The winners, newest press first: those of the record's draws from the latest back, then any
// the record does not know.
QList<TListedWinner> WinnersNewestFirst();

struct TAbsence {
    QList<qint64> ids;
    QString reason;
};
// Asks who is absent; empty when cancelled or nobody was ticked. In tests the answer's text is
// "names=A,B;reason=R".
std::optional<TAbsence> AskAbsentWinners();
