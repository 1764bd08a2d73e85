#pragma once

#include <QByteArray>
#include <QIODevice>
#include <atomic>

namespace vistrelo::guide {

// A read-only, sequential view of an XML byte stream that keeps every token small before
// the XML reader sees it. QXmlStreamReader holds a whole token in memory (a 500 MB title
// is 1 GB of UTF-16), even one it is told to skip, so the bounds must hold below it:
//  - character data (text and CDATA) past `maxTextUnits` in one run is dropped, at a
//    character boundary and never inside an entity reference;
//  - a tag, comment, processing instruction or declaration longer than `maxMarkupUnits`,
//    or an entity reference longer than 64 units, ends the stream (State::MarkupTooLong).
// Units are bytes for UTF-8 and other ASCII-based encodings, 16-bit units for UTF-16
// (told by the first two bytes). `cancel`, when set, ends the stream between chunks.
class MarkupGuard final : public QIODevice {
public:
    enum class State { Reading, Finished, MarkupTooLong, Cancelled };

    MarkupGuard(QIODevice& source, qint64 maxTextUnits, qint64 maxMarkupUnits,
                const std::atomic<bool>* cancel = nullptr);

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    State state() const { return state_; }
    // Bytes of character data left out.
    qint64 droppedBytes() const { return dropped_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class Lex { Text, Open, Bang, Tag, Comment, CData, Instruction, Declaration };
    enum class Width { Unknown, Byte, Utf16LE, Utf16BE };

    bool refill();
    void scan();
    // One unit through the lexer: `raw` is its bytes in the input.
    void take(char16_t unit, const char* raw);
    void character(char16_t unit, const char* raw, bool inText);
    void markup(const char* raw);
    void toText();
    void fail(const QString& why);
    bool startsCharacter(char16_t unit) const;
    void emitRaw(const char* raw);
    void emitUnit(char16_t unit);

    QIODevice& source_;
    const qint64 maxText_;
    const qint64 maxMarkup_;
    const std::atomic<bool>* cancel_;
    QByteArray input_;
    qsizetype at_ = 0;
    QByteArray output_;  // scanned units from outAt_ to outEnd_, not yet read
    qsizetype outAt_ = 0;
    qsizetype outEnd_ = 0;
    char* out_ = nullptr;  // output_'s data while scanning
    Width width_ = Width::Unknown;
    State state_ = State::Reading;

    Lex lex_ = Lex::Text;
    qint64 run_ = 0;         // units of the current text run, or of the current markup
    bool dropping_ = false;  // the rest of this run of character data is left out
    int entity_ = 0;         // units since '&' in character data; 0 outside a reference
    char16_t quote_ = 0;     // the quote a tag or declaration is inside, if any
    int brackets_ = 0;       // a declaration's internal subset
    int bang_ = 0;           // units after "<!" matched against "[CDATA["
    char16_t last_ = 0, beforeLast_ = 0;  // for "-->", "]]>" and "?>"
    qint64 dropped_ = 0;
};

}  // namespace vistrelo::guide
