#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <stdexcept>

// Base of every error that the program shows in its general error box.
class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }
    // Class name shown by boxes that name the error's kind.
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
};

// A typed number that is not a whole number.
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
    QString className() const override { return QStringLiteral("EConvertError"); }
};

// Whole number in the usual form: optional blanks, optional sign, decimal digits, or "$" and hex digits.
// Hex may use all 32 bits (so $FFFFFFFF is -1); decimal must fit a 32-bit integer.
std::optional<int> TryStrToInt(const QString& text);
// As TryStrToInt, but throws EConvertError "'text' is not a valid integer value".
int StrToInt(const QString& text);

// A character that shows nothing: a control character, a space or separator of any kind (the
// no-break space U+00A0, the ideographic space U+3000, …), a zero-width or direction mark, the
// byte-order mark, a Hangul filler. Variation selectors are not: one at the end belongs to the
// emoji before it.
bool IsBlank(QChar c);
// Removes the characters a predicate calls blank from both ends; inner ones stay.
QString TrimEnds(const QString& text, bool (*blank)(QChar));
// Removes blanks (IsBlank) at both ends; inner ones stay. A text of blanks only becomes empty.
QString TrimText(const QString& text);

// The system's narrow character set: the ANSI code page on Windows; elsewhere the locale's
// character set, a C or POSIX locale counting as UTF-8.
QByteArray SystemAnsiCharset();
// The text in a character set; a character it cannot represent becomes "?".
QByteArray EncodeText(const QString& text, const QByteArray& charset);
// Bytes in a character set as text; a byte that is no character there becomes U+FFFD.
QString DecodeText(const QByteArray& bytes, const QByteArray& charset);

// Reads texts in one character set, one after another, strictly: a text holding a byte that is
// no character there gives nothing, so a caller can tell which of its lines are the set's text.
class TStrictDecoder {
public:
    explicit TStrictDecoder(const QByteArray& charset);
    ~TStrictDecoder();
    TStrictDecoder(const TStrictDecoder&) = delete;
    TStrictDecoder& operator=(const TStrictDecoder&) = delete;
    std::optional<QString> operator()(QByteArrayView bytes);

private:
#if defined(Q_OS_WIN)
    unsigned m_codePage;
#else
    void* m_converter; // an iconv_t, (void*)-1 when the set is unknown here
#endif
};
