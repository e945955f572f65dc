// The configuration file and the colour texts.
#include "TestSupport.h"

#include "AppPaths.h"
#include "IniHelper.h"
#include "TextConvert.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QStringEncoder>

namespace {
// The tests write Data/Config.ini inside TestDataFolder and read it back through this name.
// otherPathsAreUsedUnchanged shows that any other path is used as given.
const QString kIni = QStringLiteral("Data\\Config.ini");

// Text as Config.ini is written here: UTF-8 on Linux; on Windows as its private-profile files are,
// in the Chinese code page with CRLF.
QByteArray asWritten(QString text) {
#if defined(Q_OS_WIN)
    // text is taken by value, so the newline replacement changes only this copy. For example,
    // "[Main]\n" becomes "[Main]" followed by CR LF before encoding.
    return EncodeText(text.replace(QLatin1String("\n"), QLatin1String("\r\n")), "CP936");
#else
    return text.toUtf8();
#endif
}
// The reverse of asWritten, used to search a written file as text.
QString writtenText(const QByteArray& bytes) {
#if defined(Q_OS_WIN)
    return DecodeText(bytes, "CP936");
#else
    return QString::fromUtf8(bytes);
#endif
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row.
    void cleanup() { VERIFY_BOXES_ANSWERED(); }

    // Each row names the file bytes, the reader to call, the key in section Main, a default given
    // as text, and the expected result as text. Section and key names match without case. An empty
    // value counts as present for strings, but the integer reader falls back to its default.
    // Integers accept 0x and $ hex prefixes and a minus sign. Bools accept only True, False, 0 and
    // 1.
    void readers_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("expected");
        // This marker means no file is written, so every reader must return its default.
        const QByteArray none = "<none>";
        QTest::newRow("no file: text default") << none << "string"
                                               << "MainTitle"
                                               << "瑞澜抽奖软件"
                                               << "瑞澜抽奖软件";
        QTest::newRow("no file: integer default") << none << "integer"
                                                  << "MainTitleFontSize"
                                                  << "35"
                                                  << "35";
        QTest::newRow("no file: bool default") << none << "bool"
                                               << "NotAllowRepeat"
                                               << "true"
                                               << "true";
        QTest::newRow("missing key") << QByteArray("[Main]\nOther=1\n") << "string"
                                     << "MainTitle"
                                     << "d"
                                     << "d";
        QTest::newRow("missing section") << QByteArray("[Other]\nMainTitle=x\n") << "string"
                                         << "MainTitle"
                                         << "d"
                                         << "d";
        QTest::newRow("empty value is present") << QByteArray("[Main]\nMainTitle=\n") << "string"
                                                << "MainTitle"
                                                << "d"
                                                << "";
        QTest::newRow("names without case") << QByteArray("[main]\nsubtitlebottom=5\n") << "integer"
                                            << "SubTitleBottom"
                                            << "0"
                                            << "5";
        QTest::newRow("Chinese value") << QByteArray("[Main]\nMainTitleFont=宋体\n") << "string"
                                       << "MainTitleFont"
                                       << ""
                                       << "宋体";
        QTest::newRow("integer not a number") << QByteArray("[Main]\nMainTitleFontSize=abc\n") << "integer"
                                              << "MainTitleFontSize"
                                              << "35"
                                              << "35";
        QTest::newRow("integer empty") << QByteArray("[Main]\nMainTitleTop=\n") << "integer"
                                       << "MainTitleTop"
                                       << "7"
                                       << "7";
        // Hex after 0x: 0x10 is 16, and in the next row $1F is 31.
        QTest::newRow("integer 0x") << QByteArray("[Main]\nMainTitleTop=0x10\n") << "integer"
                                    << "MainTitleTop"
                                    << "0"
                                    << "16";
        QTest::newRow("integer $") << QByteArray("[Main]\nMainTitleTop=$1F\n") << "integer"
                                   << "MainTitleTop"
                                   << "0"
                                   << "31";
        QTest::newRow("integer negative") << QByteArray("[Main]\nMainTitleTop=-12\n") << "integer"
                                          << "MainTitleTop"
                                          << "0"
                                          << "-12";
        // A prefix with no digits after it is no number, so the default 3 comes back.
        QTest::newRow("integer 0x alone") << QByteArray("[Main]\nMainTitleTop=0x\n") << "integer"
                                          << "MainTitleTop"
                                          << "3"
                                          << "3";
        // 99999999999 is above 2147483647, the largest 32-bit int, so the default comes back
        // instead of a wrapped value.
        QTest::newRow("integer too large") << QByteArray("[Main]\nMainTitleTop=99999999999\n") << "integer"
                                           << "MainTitleTop"
                                           << "3"
                                           << "3";
        QTest::newRow("bool True") << QByteArray("[Main]\nNotAllowRepeat=True\n") << "bool"
                                   << "NotAllowRepeat"
                                   << "false"
                                   << "true";
        QTest::newRow("bool False") << QByteArray("[Main]\nNotAllowRepeat=False\n") << "bool"
                                    << "NotAllowRepeat"
                                    << "true"
                                    << "false";
        QTest::newRow("bool 0") << QByteArray("[Main]\nNotAllowRepeat=0\n") << "bool"
                                << "NotAllowRepeat"
                                << "true"
                                << "false";
        QTest::newRow("bool 1") << QByteArray("[Main]\nNotAllowRepeat=1\n") << "bool"
                                << "NotAllowRepeat"
                                << "false"
                                << "true";
        QTest::newRow("bool other text") << QByteArray("[Main]\nNotAllowRepeat=yes\n") << "bool"
                                         << "NotAllowRepeat"
                                         << "false"
                                         << "false";
        // The bool words match case exactly, so lower-case "true" is unrecognised text and gives
        // the default false.
        QTest::newRow("bool lower-case true is no word")
            << QByteArray("[Main]\nNotAllowRepeat=true\n") << "bool"
            << "NotAllowRepeat"
            << "false"
            << "false";
        // A title of 50 MB would stall every paint, 系统设置's too, where it can be mended.
        QTest::newRow("a text of 50 MB is cut when read")
            << QByteArray("[Main]\nMainTitle=") + QByteArray(50 * 1024 * 1024, 'x') + "\nMainTitleTop=3\n" << "string"
            << "MainTitle"
            << "d" << QString(kLongestIniText, u'x');
    }
    // Every reader's result is turned into text, so one QCOMPARE covers all three. The default for
    // the integer reader comes from toInt, and the bool default is true only for the text "true".
    void readers() {
        QFETCH(QByteArray, file);
        QFETCH(QString, reader);
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        TestDataFolder folder(false);
        // With the marker, no file is written at all.
        if (file != "<none>")
            WriteFile(folder.path(QStringLiteral("Data/Config.ini")), file);
        QString actual;
        if (reader == u"string")
            actual = IniReadString(QStringLiteral("Main"), key, defaultValue, kIni);
        else if (reader == u"integer")
            actual = QString::number(IniReadInteger(QStringLiteral("Main"), key, defaultValue.toInt(), kIni));
        else
            actual =
                IniReadBool(QStringLiteral("Main"), key, defaultValue == u"true", kIni) ? "true" : "false";
        QCOMPARE(actual, expected);
    }

    // A file as Windows reads it, and a write that changes only its key's line.
    void roundTrips_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("unreadable"); // how the file cannot be read; empty: it can
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // what reading the key gives, "<default>" for the default
        QTest::addColumn<QString>("writeKey");
        QTest::addColumn<QString>("writeValue");
        QTest::addColumn<QByteArray>("after");
        // WriteBom makes every encoded file start with its byte-order mark. The row without a mark
        // uses a plain encoder instead.
        const auto utf16 = [](const QString& text, QStringConverter::Encoding encoding) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            return QByteArray(encoder(text));
        };
        const auto le = QStringConverter::Utf16LE;
        // The comment line after the keys lets rows check where a new key is inserted.
        const QString notepad =
            QStringLiteral("[Main]\r\nMainTitle=年会\r\nSubTitle=抽奖仪式\r\n; 备注：勿删\r\n");
        // Writing SubTitle changes only its value, and the mark and the little-endian encoding
        // stay.
        QTest::newRow("Notepad's Unicode: UTF-16 with BOM, a comment after the keys")
            << utf16(notepad, le) << ""
            << "MainTitle"
            << "年会"
            << "SubTitle"
            << "感恩有你"
            << utf16(QString(notepad).replace(QStringLiteral("抽奖仪式"), QStringLiteral("感恩有你")), le);
        // A new key goes right after the section's last key line, ahead of the comment that
        // follows it.
        QTest::newRow("UTF-16 with BOM: a new key after the last key, before the comment")
            << utf16(notepad, le) << ""
            << "SubTitle"
            << "抽奖仪式"
            << "LuckyFont"
            << "宋体"
            << utf16(QString(notepad).replace(QStringLiteral("; "), QStringLiteral("LuckyFont=宋体\r\n; ")),
                     le);
        QTest::newRow("UTF-16 big-endian with BOM")
            << utf16(QStringLiteral("[Main]\r\nMainTitle=年会\r\n"), QStringConverter::Utf16BE) << ""
            << "MainTitle"
            << "年会"
            << "MainTitle"
            << "新年" << utf16(QStringLiteral("[Main]\r\nMainTitle=新年\r\n"), QStringConverter::Utf16BE);
        QTest::newRow("UTF-8 keeps its BOM") << QByteArray("\xEF\xBB\xBF[Main]\nMainTitle=年会\n") << ""
                                             << "MainTitle"
                                             << "年会"
                                             << "MainTitle"
                                             << "新年" << QByteArray("\xEF\xBB\xBF[Main]\nMainTitle=新年\n");
        // The blank line between the keys is kept, and SubTitle is read as before.
        QTest::newRow("UTF-8: only the key's line changes")
            << QByteArray("[Main]\nMainTitle=年会\n\nSubTitle=抽奖\n") << ""
            << "SubTitle"
            << "抽奖"
            << "MainTitle"
            << "新年" << QByteArray("[Main]\nMainTitle=新年\n\nSubTitle=抽奖\n");
        // A file in the Chinese code page is written back in the same code page.
        QTest::newRow("the Chinese code page stays")
            << EncodeText(notepad, "GBK") << ""
            << "MainTitle"
            << "年会"
            << "SubTitle"
            << "感恩有你"
            << EncodeText(QString(notepad).replace(QStringLiteral("抽奖仪式"), QStringLiteral("感恩有你")),
                          "GBK");
        // LuckyFont-style insertion: SubTitle=b lands directly after MainTitle=a. The comments,
        // the blank line, the other section and the missing final line end all stay as they were.
        QTest::newRow("comments after the last key of each section")
            << QByteArray("; 说明\n[Main]\nMainTitle=a\n; 标题的说明\n\n; 下一节\n[Other]\nB=2\n; 结尾") << ""
            << "MainTitle"
            << "a"
            << "SubTitle"
            << "b"
            << QByteArray(
                   "; 说明\n[Main]\nMainTitle=a\nSubTitle=b\n; 标题的说明\n\n; 下一节\n[Other]\nB=2\n; 结尾");
        // The replaced line keeps its CRLF, and every blank line stays.
        QTest::newRow("CRLF and blank lines")
            << QByteArray("\r\n[Main]\r\n\r\nMainTitle=a\r\n\r\n\r\nSubTitle=b\r\n\r\n") << ""
            << "SubTitle"
            << "b"
            << "MainTitle"
            << "c" << QByteArray("\r\n[Main]\r\n\r\nMainTitle=c\r\n\r\n\r\nSubTitle=b\r\n\r\n");
        // A lone CR ends a line too, and the rewritten line keeps it.
        QTest::newRow("CR alone ends a line too") << QByteArray("[Main]\rMainTitle=a\rSubTitle=b\r") << ""
                                                  << "SubTitle"
                                                  << "b"
                                                  << "MainTitle"
                                                  << "c" << QByteArray("[Main]\rMainTitle=c\rSubTitle=b\r");
        // Keys match without case. Only the first of two lines is read and replaced; the second
        // stays as it was.
        QTest::newRow("a key twice: the first counts and is the one written")
            << QByteArray("[Main]\nMainTitle=first\nmaintitle=second\n") << ""
            << "MainTitle"
            << "first"
            << "MainTitle"
            << "third" << QByteArray("[Main]\nMainTitle=third\nmaintitle=second\n");
        // As Windows: only the first block of a section counts, for reading and for writing.
        QTest::newRow("a section twice: a key only in the second block is not read")
            << QByteArray("[Main]\nMainTitle=first\n[Other]\nA=1\n[MAIN]\nMainTitle=second\nSubTitle=b\n")
            << ""
            << "SubTitle"
            << "<default>"
            << "LuckyFont"
            << "x"
            << QByteArray("[Main]\nMainTitle=first\nLuckyFont=x\n[Other]\nA=1\n[MAIN]\nMainTitle="
                          "second\nSubTitle=b\n");
        // SubTitle exists only in the second [MAIN] block, yet it is written into the first block,
        // and the second block's line is kept.
        QTest::newRow("a section twice: a key only in the second block is written to the first")
            << QByteArray("[Main]\nMainTitle=first\n[Other]\nA=1\n[MAIN]\nMainTitle=second\nSubTitle=b\n")
            << ""
            << "MainTitle"
            << "first"
            << "SubTitle"
            << "c"
            << QByteArray("[Main]\nMainTitle=first\nSubTitle=c\n[Other]\nA=1\n[MAIN]\nMainTitle="
                          "second\nSubTitle=b\n");
        // The block headers differ only in case, and only the first block's MainTitle is read and
        // replaced.
        QTest::newRow("a section twice: a key in both is the first block's")
            << QByteArray("[Main]\r\nMainTitle=first\r\n[main]\r\nMainTitle=second\r\n") << ""
            << "MainTitle"
            << "first"
            << "MainTitle"
            << "third" << QByteArray("[Main]\r\nMainTitle=third\r\n[main]\r\nMainTitle=second\r\n");
        // Notepad's "ANSI" on a Chinese Windows is code page 936, where the byte 0x80 is €
        // (GB18030 has no such byte and puts € at A2 E3, which 936 reads as a private-use character).
        const QByteArray euroFile =
            "[Main]\r\nMainTitle=" + EncodeText(QStringLiteral("年会"), "GBK") + "\x80\r\n";
        // The value "€ 100" is written with € as the single byte 0x80, after the file's existing
        // line, using its CRLF.
        QTest::newRow("code page 936: 0x80 is €, and € is written as 0x80")
            << euroFile << ""
            << "MainTitle"
            << "年会€"
            << "SubTitle"
            << "€ 100" << euroFile + "SubTitle=\x80 100\r\n";
#if !defined(Q_OS_WIN) // on Windows the system's own code page 936 reads and writes the file
        // Reading gives the private-use character the row names. Writing that character followed
        // by € produces the same two bytes followed by 0x80.
        QTest::newRow("code page 936: A2 E3 is no €, and a private-use character is written there")
            << QByteArray("[Main]\r\nMainTitle=\xA2\xE3\r\n") << ""
            << "MainTitle" << QString(QChar(0xE76C)) << "SubTitle" << QString(QChar(0xE76C)) + QChar(0x20AC)
            << QByteArray("[Main]\r\nMainTitle=\xA2\xE3\r\nSubTitle=\xA2\xE3\x80\r\n");
        // Each \x81\x30 pair reads as a replacement character followed by the digit 0, and the
        // rest decodes normally. The line is kept byte for byte when another key is written.
        QTest::newRow("code page 936: four bytes of GB18030 are no character")
            << QByteArray("[Main]\r\nMainTitle=\x81\x30\x81\x30\xC4\xEA\r\n") << ""
            << "MainTitle"
            << "\uFFFD0\uFFFD0年"
            << "SubTitle"
            << "年" << QByteArray("[Main]\r\nMainTitle=\x81\x30\x81\x30\xC4\xEA\r\nSubTitle=\xC4\xEA\r\n");
#endif
        // The 500 characters are what the program shows; the file keeps the whole value.
        const QByteArray longTitle(600, 'x');
        // Reading returns kLongestIniText characters, but writing another key leaves all 600 in
        // the file.
        QTest::newRow("a long value not written keeps its length")
            << QByteArray("[Main]\nMainTitle=" + longTitle + "\nSubTitle=a\n") << ""
            << "MainTitle" << QString(kLongestIniText, u'x') << "SubTitle"
            << "b" << QByteArray("[Main]\nMainTitle=" + longTitle + "\nSubTitle=b\n");
        // One pair of enclosing double quotes is removed on reading, and the blanks inside them
        // stay. The untouched line keeps its quotes in the file.
        QTest::newRow("double quotes are dropped")
            << QByteArray("[Main]\nMainTitle=\"  年会 2026 \"\n") << ""
            << "MainTitle"
            << "  年会 2026 "
            << "SubTitle"
            << "b" << QByteArray("[Main]\nMainTitle=\"  年会 2026 \"\nSubTitle=b\n");
        // A value that itself starts and ends with quotes is wrapped in one more pair. Reading
        // strips that outer pair, so roundTrips reads back exactly the value written.
        QTest::newRow("single quotes are dropped")
            << QByteArray("[Main]\nMainTitle='年会'\n") << ""
            << "MainTitle"
            << "年会"
            << "SubTitle"
            << "\"抽奖\"" << QByteArray("[Main]\nMainTitle='年会'\nSubTitle=\"\"抽奖\"\"\n");
        // A single unmatched quote is kept on reading. A value with a leading blank is written
        // inside quotes, since reading trims blanks outside quotes, so the blank survives.
        QTest::newRow("a quote inside stays")
            << QByteArray("[Main]\nMainTitle=\"年会\n") << ""
            << "MainTitle"
            << "\"年会"
            << "SubTitle"
            << " 抽奖" << QByteArray("[Main]\nMainTitle=\"年会\nSubTitle=\" 抽奖\"\n");
        // Blanks around section names, keys and values are trimmed on reading. The rewritten line
        // keeps the key's own spelling and indentation, and the old value's trailing blanks go.
        QTest::newRow("blanks around names and values; the key keeps its spelling")
            << QByteArray("[ main ]\r\n  maintitle =  old  \r\n") << ""
            << "MainTitle"
            << "old"
            << "MainTitle"
            << "new" << QByteArray("[ main ]\r\n  maintitle =  new\r\n");
        // A line end is added after the last line before the new key is appended, and the new line
        // ends in the file's CRLF too.
        QTest::newRow("no line end after the last line")
            << QByteArray("[Main]\r\nMainTitle=a") << ""
            << "MainTitle"
            << "a"
            << "SubTitle"
            << "b" << QByteArray("[Main]\r\nMainTitle=a\r\nSubTitle=b\r\n");
        // With no Main section, a new one is appended at the end, using the file's CRLF.
        QTest::newRow("no section: added at the end")
            << QByteArray("[Other]\r\nMainTitle=a\r\n") << ""
            << "MainTitle"
            << "<default>"
            << "MainTitle"
            << "b" << QByteArray("[Other]\r\nMainTitle=a\r\n[Main]\r\nMainTitle=b\r\n");
        // No text: kept as Config.ini.bak, then written anew, whole, in one encoding, however
        // often it is saved; nothing is ever appended to the old bytes.
        QStringEncoder noBom(le);
        // Without a mark, this UTF-16 is not read as text, so the key gives its default. The file
        // is then rewritten in this platform's form and holds only the written key.
        QTest::newRow("no text: UTF-16 without a byte-order mark")
            << QByteArray(noBom(QStringLiteral("[Main]\r\nMainTitle=年会\r\n"))) << "no text"
            << "MainTitle"
            << "<default>"
            << "MainTitle"
            << "新年" << asWritten(QStringLiteral("[Main]\nMainTitle=新年\n"));
        // The stray byte makes the file no text, yet its keys still read. The rewrite drops the
        // byte and keeps both keys in UTF-16 little-endian with its mark.
        QTest::newRow("no text: UTF-16 of an odd number of bytes")
            << utf16(QStringLiteral("[Main]\r\nMainTitle=年会\r\n"), le) + "\x0A"
            << "no text"
            << "MainTitle"
            << "年会"
            << "SubTitle"
            << "抽奖" << utf16(QStringLiteral("[Main]\r\nMainTitle=年会\r\nSubTitle=抽奖\r\n"), le);
        // The lines that contain NUL bytes are dropped from the rewritten file, and MainTitle=y is
        // appended after SubTitle=ok.
        QTest::newRow("no text: NUL bytes in UTF-8")
            << QByteArrayLiteral("[Main]\nSubTitle=ok\n\0\0\nMainTitle=\0x\n") << "no text"
            << "SubTitle"
            << "ok"
            << "MainTitle"
            << "y" << QByteArray("[Main]\nSubTitle=ok\nMainTitle=y\n");
        // An empty expected file stands for the folder case. roundTrips compares it with the text
        // ReadFile gives there.
        QTest::newRow("unreadable: a folder") << QByteArray() << "folder"
                                              << "MainTitle"
                                              << "<default>"
                                              << "MainTitle"
                                              << "b" << QByteArray();
        // The file must come back byte for byte unchanged.
        QTest::newRow("unreadable: no read permission") << QByteArray("[Main]\nMainTitle=a\n") << "permission"
                                                        << "MainTitle"
                                                        << "<default>"
                                                        << "MainTitle"
                                                        << "b" << QByteArray("[Main]\nMainTitle=a\n");
    }
    // Each row prepares the file, reads one key, checks IniFileProblem, writes one key and
    // compares the whole file. The unreadable cases stop early, after checking that every reader
    // falls back and the write is refused.
    void roundTrips() {
        QFETCH(QByteArray, before);
        QFETCH(QString, unreadable);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, writeKey);
        QFETCH(QString, writeValue);
        QFETCH(QByteArray, after);
        TestDataFolder folder(false);
        const QString file = folder.path(QStringLiteral("Data/Config.ini"));
        const QString main = QStringLiteral("Main");
        // A directory made at the file's own path, so the path exists but cannot be read as a
        // file.
        if (unreadable == u"folder") {
            QDir().mkpath(file);
        } else {
            WriteFile(file, before);
            if (unreadable == u"permission") {
                // Write permission only. If the probe can still open the file, this case cannot be
                // produced here, so the row is skipped.
                QFile::setPermissions(file, QFileDevice::WriteOwner);
                if (QFile probe(file); probe.open(QIODevice::ReadOnly))
                    QSKIP("this user reads files without read permission");
            }
        }
        QCOMPARE(IniReadString(main, key, QStringLiteral("<default>"), kIni), value);
        // Both bool defaults are tried, so a reader that returned a fixed answer would fail one of
        // the two checks.
        if (!unreadable.isEmpty() && unreadable != u"no text") {
            // Every reader gives its default, as the start-up box says.
            QCOMPARE(IniReadInteger(main, QStringLiteral("MainTitleTop"), 5, kIni), 5);
            QCOMPARE(IniReadBool(main, QStringLiteral("NotAllowRepeat"), true, kIni), true);
            QCOMPARE(IniReadBool(main, QStringLiteral("NotAllowRepeat"), false, kIni), false);
            QVERIFY(IniFileProblem(kIni).contains(QStringLiteral("将使用默认设置")));
            QVERIFY(!IniWriteString(main, writeKey, writeValue, kIni));
            // Permissions are given back before ReadFile, so the unchanged content can be
            // compared.
            if (unreadable == u"folder")
                QVERIFY(QFileInfo(file).isDir());
            else
                QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QCOMPARE(ReadFile(file), after.isEmpty() ? QByteArray("<missing>") : after);
            return;
        }
        // Nine saves, each value with a different digit. Each file must stay within 8 bytes of the
        // expected size, which shows the file is rewritten whole each time, never appended to. The
        // .bak still holds the original bytes after all nine.
        if (unreadable == u"no text") {
            QVERIFY(IniFileProblem(kIni).contains(QStringLiteral(".bak")));
            // Saved as 系统设置 saves, a keystroke at a time: the file never grows.
            for (int i = 0; i < 9; ++i) {
                QVERIFY(IniWriteString(main, writeKey, writeValue + QString::number(i), kIni));
                QVERIFY(ReadFile(file).size() <= after.size() + 8);
            }
            QCOMPARE(ReadFile(file + QStringLiteral(".bak")), before);
        } else {
            // A file that reads as text has nothing to report.
            QCOMPARE(IniFileProblem(kIni), QString());
        }
        // The final plain value replaces the digit-suffixed ones, so the file must equal after
        // exactly.
        QVERIFY(IniWriteString(main, writeKey, writeValue, kIni));
        QCOMPARE(ReadFile(file), after);
        QCOMPARE(IniFileProblem(kIni), QString()); // text now: nothing to report at the next start
        QCOMPARE(IniReadString(main, writeKey, QString(), kIni), writeValue);
        // Keys match without case, so the first key is read again only when it differs from the
        // written one. It must still give its earlier value.
        if (key.compare(writeKey, Qt::CaseInsensitive) != 0)
            QCOMPARE(IniReadString(main, key, QStringLiteral("<default>"), kIni), value);
    }

    // The first write creates the file. Writing with MAIN and prizesort later replaces PrizeSort's
    // value in its original place and spelling, ahead of MainTitle, without adding a second
    // section header. SubTitlebottom reads back through SubTitleBottom as the integer 5.
    void writeCreatesThenReplacesInPlace() {
        TestDataFolder folder(false);
        const QString file = folder.path(QStringLiteral("Data/Config.ini"));
        QVERIFY(IniWriteString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QStringLiteral("desc"),
                               kIni));
        QVERIFY(IniWriteString(QStringLiteral("Main"), QStringLiteral("MainTitle"),
                               QStringLiteral("年会抽奖"), kIni));
        QVERIFY(
            IniWriteString(QStringLiteral("MAIN"), QStringLiteral("prizesort"), QStringLiteral("asc"), kIni));
        QVERIFY(IniWriteString(QStringLiteral("Main"), QStringLiteral("SubTitlebottom"), QStringLiteral("5"),
                               kIni));
        const QString text = writtenText(ReadFile(file));
        QCOMPARE(text.count(QStringLiteral("[Main]")), 1);
        QVERIFY2(text.indexOf(QStringLiteral("PrizeSort")) < text.indexOf(QStringLiteral("MainTitle")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("prizesort")));
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QString(), kIni),
                 QStringLiteral("asc"));
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("MainTitle"), QString(), kIni),
                 QStringLiteral("年会抽奖"));
        QCOMPARE(IniReadInteger(QStringLiteral("Main"), QStringLiteral("SubTitleBottom"), 0, kIni), 5);
        // Written as this platform's text files are: the Chinese value is stored byte for byte.
        QVERIFY(ReadFile(file).startsWith(asWritten(QStringLiteral("[Main]\n"))));
        QVERIFY(ReadFile(file).contains(asWritten(QStringLiteral("MainTitle=年会抽奖\n"))));
    }

    // Rewriting one key keeps the leading comment, the [Other] section and the sibling SubTitle.
    void writeKeepsOtherContent() {
        TestDataFolder folder(false);
        const QString file = folder.path(QStringLiteral("Data/Config.ini"));
        WriteFile(file, "; operator notes\n[Other]\nA=1\n[Main]\nMainTitle=旧标题\nSubTitle=抽奖仪式\n");
        QVERIFY(IniWriteString(QStringLiteral("Main"), QStringLiteral("maintitle"), QStringLiteral("新标题"),
                               kIni));
        QCOMPARE(IniReadString(QStringLiteral("Other"), QStringLiteral("A"), QString(), kIni),
                 QStringLiteral("1"));
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("SubTitle"), QString(), kIni),
                 QStringLiteral("抽奖仪式"));
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("MainTitle"), QString(), kIni),
                 QStringLiteral("新标题"));
        QVERIFY(ReadFile(file).contains("; operator notes"));
    }

    void failedWritesChangeNothing() {
        TestDataFolder folder(false);
        // Leaves an empty root with no Data folder.
        QDir(folder.root()).removeRecursively();
        QDir().mkpath(folder.root());
        // The write fails, and it does not create the missing Data folder.
        QVERIFY(
            !IniWriteString(QStringLiteral("Main"), QStringLiteral("MainTitle"), QStringLiteral("x"), kIni));
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("Data"))));

        QDir().mkpath(folder.path(QStringLiteral("Data")));
        const QString file = folder.path(QStringLiteral("Data/Config.ini"));
        WriteFile(file, "[Main]\nMainTitle=a\n");
        // Read-only for everyone, so the write must fail and leave the bytes unchanged.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(
            !IniWriteString(QStringLiteral("Main"), QStringLiteral("MainTitle"), QStringLiteral("b"), kIni));
        QCOMPARE(ReadFile(file), QByteArray("[Main]\nMainTitle=a\n"));
    }

    // A file in the code page reports no problem and is read correctly. The first write stores its
    // original bytes as Config.ini.bak and appends the new key in the same code page. A value the
    // code page cannot hold is refused, with a reason that mentions 编码, and the file stays as it
    // was. A later, different file does not replace that first backup.
    void aFileInTheChineseCodePageIsReadAndKeptOnce() {
        TestDataFolder folder(false);
        const QString file = folder.path(QStringLiteral("Data/Config.ini"));
        // No file exists yet, so there is nothing to report.
        QCOMPARE(IniFileProblem(kIni), QString());
        const QByteArray gbk = "[Main]\nMainTitle=\xC4\xEA\xBB\xE1\nSubTitle=ok\n"; // GBK bytes
        WriteFile(file, gbk);
        QCOMPARE(IniFileProblem(kIni), QString());
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("MainTitle"), QString(), kIni),
                 QStringLiteral("年会"));
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("SubTitle"), QString(), kIni),
                 QStringLiteral("ok"));
        QVERIFY(
            IniWriteString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QStringLiteral("asc"), kIni));
        // The first write made the backup from the original bytes.
        QCOMPARE(ReadFile(file + QStringLiteral(".bak")), gbk);
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QString(), kIni),
                 QStringLiteral("asc"));
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("MainTitle"), QString(), kIni),
                 QStringLiteral("年会"));
        // Kept in its code page, the other lines byte for byte.
        QCOMPARE(ReadFile(file), gbk + "PrizeSort=asc\n");
        // What code page 936 cannot hold (GB18030 would take it in four bytes) is refused, as on
        // Windows, and the file stays as it is.
        QString why;
        QVERIFY(!IniWriteStrings(QStringLiteral("Main"),
                                 {{QStringLiteral("SubTitle"), QStringLiteral("年会😀")}}, kIni, &why));
        QVERIFY2(why.contains(QStringLiteral("编码")), qPrintable(why));
        QCOMPARE(ReadFile(file), gbk + "PrizeSort=asc\n");

        // Another file from elsewhere later: the first backup keeps the original bytes.
        WriteFile(file, "[Main]\nSubTitle=\xB3\xE9\xBD\xB1\n");
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("SubTitle"), QString(), kIni),
                 QStringLiteral("抽奖"));
        QVERIFY(IniWriteString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QStringLiteral("desc"),
                               kIni));
        // The second file was written and then saved over, yet the backup still holds the first
        // file's bytes.
        QCOMPARE(ReadFile(file + QStringLiteral(".bak")), gbk);
    }

    // QByteArray(text, 20) keeps 20 bytes: the 19 bytes of "[Main]\nSubTitle=ok\n" and a single
    // NUL. That one NUL is enough for the report to mention UTF-8.
    void aFileThatIsNoTextIsReported() {
        TestDataFolder folder(false);
        WriteFile(folder.path(QStringLiteral("Data/Config.ini")),
                  QByteArray("[Main]\nSubTitle=ok\n\0\0", 20));
        QVERIFY(IniFileProblem(kIni).contains(QStringLiteral("UTF-8")));
    }

    // A path other than kIni is written exactly where given, and kIni's file does not see the key.
    void otherPathsAreUsedUnchanged() {
        TestDataFolder folder(false);
        const QString other = folder.path(QStringLiteral("elsewhere.ini"));
        QVERIFY(IniWriteString(QStringLiteral("Main"), QStringLiteral("K"), QStringLiteral("v"), other));
        QVERIFY(QFileInfo::exists(other));
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("K"), QString(), kIni), QString());
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("K"), QString(), other),
                 QStringLiteral("v"));
    }

    // Names match without case. Values keep red in the low byte, so clYellow is 0x00FFFF. Text
    // that is not a name is read as $ hex, 0x hex or decimal.
    void colourFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("name") << "clYellow" << qint64(0x00FFFF);
        QTest::newRow("name without case") << "CLWHITE" << qint64(0xFFFFFF);
        QTest::newRow("extra name") << "clSkyBlue" << qint64(0xF0CAA6);
        QTest::newRow("system colour") << "clScrollBar" << qint64(qint32(0xFF000000));
        QTest::newRow("system colour with index") << "clWindow" << qint64(qint32(0xFF000005));
        QTest::newRow("none") << "clNone" << qint64(0x1FFFFFFF);
        QTest::newRow("dollar hex") << "$00123456" << qint64(0x123456);
        QTest::newRow("0x hex") << "0x0000FF" << qint64(0xFF);
        QTest::newRow("decimal") << "255" << qint64(255);
    }
    // The value is widened to qint64 so that negative system-colour values, built from qint32,
    // compare exactly.
    void colourFromText() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(qint64(StringToColor(text)), value);
    }

    // "gold" is neither a name nor a number, so StringToColor throws EConvertError with the
    // message of a failed integer conversion.
    void colourTextThatIsNoColour() {
        try {
            StringToColor(QStringLiteral("gold"));
            QFAIL("no error");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), QStringLiteral("'gold' is not a valid integer value"));
        }
    }

    // A value found in the table becomes its name, and any other becomes $ with eight hex digits.
    // The table holds kChoosableColorCount + 2 entries, with clWindowText at the last choosable
    // index. Each name reads back as itself.
    void colourToText() {
        QCOMPARE(ColorToString(0xFFFFFF), QStringLiteral("clWhite"));
        QCOMPARE(ColorToString(0x00FFFF), QStringLiteral("clYellow"));
        QCOMPARE(ColorToString(qint32(0xFF00000F)), QStringLiteral("clBtnFace"));
        QCOMPARE(ColorToString(0x123456), QStringLiteral("$00123456"));
        int count = 0;
        const ColorEntry* table = ColorTable(&count);
        QCOMPARE(count, kChoosableColorCount + 2);
        QCOMPARE(QLatin1String(table[0].name), QLatin1String("clBlack"));
        QCOMPARE(QLatin1String(table[19].name), QLatin1String("clMedGray"));
        QCOMPARE(QLatin1String(table[kChoosableColorCount - 1].name), QLatin1String("clWindowText"));
        for (int i = 0; i < count; ++i) // every name reads back as itself
            QCOMPARE(ColorToString(StringToColor(QLatin1String(table[i].name))),
                     QLatin1String(table[i].name));
    }

    // Plain colours split by byte: 0xF0CAA6 gives red 0xA6 = 166, green 0xCA = 202 and blue 0xF0 =
    // 240. System colours take the application palette, so clBtnFace is Button and clWindow is
    // Base.
    void colourToPaint() {
        QCOMPARE(ColorToQColor(StringToColor(QStringLiteral("clRed"))), QColor(255, 0, 0));
        QCOMPARE(ColorToQColor(StringToColor(QStringLiteral("clSkyBlue"))), QColor(166, 202, 240));
        QCOMPARE(ColorToQColor(StringToColor(QStringLiteral("clBtnFace"))),
                 QGuiApplication::palette().color(QPalette::Button));
        QCOMPARE(ColorToQColor(StringToColor(QStringLiteral("clWindow"))),
                 QGuiApplication::palette().color(QPalette::Base));
    }
};

// The test class is declared in this .cpp, so its meta-object code comes from the .moc file
// included next.
LUCKY_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
