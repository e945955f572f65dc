#include "TestSupport.h"
class T : public QObject { Q_OBJECT };
LUCKY_TEST_MAIN(T)
#include "tst_stageshell.moc"
