#include "guide/markup_guard.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vistrelo::guide {
namespace {

constexpr qint64 kInputChunk = 64 * 1024;
// "&amp;", "&#x1F600;": no reference in a real guide comes near this.
constexpr int kMaxEntityUnits = 64;
constexpr char16_t kCData[] = u"[CDATA[";
constexpr int kCDataLength = 7;

// The bytes that may change the lexer's state in a tag or declaration outside quotes; all
// others pass through as they are.
struct StopBytes {
    bool markup[256] = {};
    constexpr StopBytes()
    {
        for (const char c : {'>', '"', '\'', '[', ']'})
            markup[quint8(c)] = true;
    }
};
constexpr StopBytes kStop;

// How many of the `left` bytes at `p` are not stop bytes (in quotes: not the quote).
qsizetype plainBytes(const char* p, qsizetype left, const bool* stop, char16_t quote)
{
    qsizetype n = 0;
    if (quote != 0) {
        const void* found = std::memchr(p, char(quote), size_t(left));
        return found ? static_cast<const char*>(found) - p : left;
    }
    while (n < left && !stop[quint8(p[n])])
        ++n;
    return n;
}

// Where the first of the bytes `a`, `b` and `c` is among the `n` at `p`; `n` when none
// is. Sixteen bytes at a time where the processor can: a guide is mostly bytes that only
// pass through, and a loop over them one by one was the guard's largest cost.
[[gnu::always_inline]] inline qsizetype findAny(const char* p, qsizetype n, char a, char b, char c)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c)
            return i;
    }
    return n;
}

}  // namespace

MarkupGuard::MarkupGuard(QIODevice& source, qint64 maxTextUnits, qint64 maxMarkupUnits,
                         const std::atomic<bool>* cancel)
    : source_(source), maxText_(maxTextUnits), maxMarkup_(maxMarkupUnits), cancel_(cancel)
{
}

bool MarkupGuard::atEnd() const
{
    return state_ != State::Reading && outAt_ == outEnd_ && QIODevice::bytesAvailable() == 0;
}

qint64 MarkupGuard::readData(char* data, qint64 maxSize)
{
    if (outAt_ == outEnd_)
        outAt_ = outEnd_ = 0;
    while (outEnd_ - outAt_ < maxSize && state_ == State::Reading) {
        if (!refill())
            break;
        // A unit in gives at most three out ("]]>" for the ">" ending CDATA left out).
        const qsizetype room = outEnd_ + 3 * input_.size() + 8;
        if (output_.size() < room)
            output_.resize(room);
        out_ = output_.data();
        scan();
    }
    const qint64 n = std::min<qint64>(maxSize, outEnd_ - outAt_);
    if (n > 0) {
        std::memcpy(data, output_.constData() + outAt_, size_t(n));
        outAt_ += n;
        return n;
    }
    return state_ == State::Finished ? 0 : -1;
}

bool MarkupGuard::refill()
{
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
        state_ = State::Cancelled;
        setErrorString(QStringLiteral("cancelled"));
        return false;
    }
    QByteArray chunk = source_.read(kInputChunk);
    if (chunk.isEmpty()) {
        // A last odd byte of a UTF-16 stream goes on as it is: the XML reader judges it.
        const qsizetype rest = input_.size() - at_;
        if (output_.size() < outEnd_ + rest)
            output_.resize(outEnd_ + rest);
        std::memcpy(output_.data() + outEnd_, input_.constData() + at_, size_t(rest));
        outEnd_ += rest;
        input_.clear();
        at_ = 0;
        state_ = State::Finished;
        return false;
    }
    if (at_ < input_.size())
        chunk.prepend(input_.constData() + at_, input_.size() - at_);
    input_ = std::move(chunk);
    at_ = 0;
    if (width_ == Width::Unknown) {
        // A byte order mark, or "<" beside a zero byte: UTF-16. Anything else is read as
        // an ASCII-based encoding, which is what the XML reader would take it for.
        const auto b0 = quint8(input_[0]);
        const auto b1 = input_.size() > 1 ? quint8(input_[1]) : quint8(0xff);
        if ((b0 == 0xff && b1 == 0xfe) || (b0 != 0 && b1 == 0))
            width_ = Width::Utf16LE;
        else if ((b0 == 0xfe && b1 == 0xff) || (b0 == 0 && b1 != 0))
            width_ = Width::Utf16BE;
        else
            width_ = Width::Byte;
    }
    return true;
}

void MarkupGuard::scan()
{
    const qsizetype width = width_ == Width::Byte ? 1 : 2;
    const char* bytes = input_.constData();
    while (at_ + width <= input_.size() && state_ == State::Reading) {
        const char* raw = bytes + at_;
        // Character data being left out: straight to the next "<" (text) or ">" (CDATA,
        // whose end is "]]>").
        if (dropping_ && width == 1 && (lex_ == Lex::Text || lex_ == Lex::CData)) {
            const qsizetype left = input_.size() - at_;
            const void* found = std::memchr(raw, lex_ == Lex::Text ? '<' : '>', size_t(left));
            const qsizetype skip = found ? static_cast<const char*>(found) - raw : left;
            if (skip >= 2) {
                beforeLast_ = quint8(raw[skip - 2]);
                last_ = quint8(raw[skip - 1]);
            } else if (skip == 1) {
                beforeLast_ = last_;
                last_ = quint8(raw[0]);
            }
            dropped_ += skip;
            at_ += skip;
            if (!found)
                return;
            raw = bytes + at_;
        }
        // A tag goes through in one piece, up to and with its ">" (one inside quotes does
        // not end it), as far as the markup limit allows.
        if (width == 1 && lex_ == Lex::Tag) {
            const qsizetype limit = std::min<qint64>(input_.size() - at_, std::max<qint64>(0, maxMarkup_ - run_));
            char quote = char(quote_);
            bool ended = false;
            qsizetype n = 0;
            while (n < limit) {
                if (quote != 0) {
                    n += findAny(raw + n, limit - n, quote, quote, quote);
                    if (n == limit)
                        break;
                    ++n;
                    quote = 0;
                    continue;
                }
                n += findAny(raw + n, limit - n, '"', '\'', '>');
                if (n == limit)
                    break;
                const char c = raw[n++];
                if (c == '>') {
                    ended = true;
                    break;
                }
                quote = c;
            }
            if (n > 0) {
                std::memcpy(out_ + outEnd_, raw, size_t(n));
                outEnd_ += n;
                run_ += n;
                at_ += n;
                quote_ = quint8(quote);
                beforeLast_ = n >= 2 ? quint8(raw[n - 2]) : last_;
                last_ = quint8(raw[n - 1]);
                if (ended)
                    toText();
                continue;
            }
        }
        // Plain text and declarations pass in runs; only what may change the state goes
        // one by one.
        if (width == 1) {
            const qsizetype left = input_.size() - at_;
            qsizetype span = 0;
            if (lex_ == Lex::Text && !dropping_ && entity_ == 0)
                span = findAny(raw, std::min<qint64>(left, std::max<qint64>(0, maxText_ - 1 - run_)), '<', '&', '<');
            else if (lex_ == Lex::Declaration)
                span = plainBytes(raw, std::min<qint64>(left, std::max<qint64>(0, maxMarkup_ - run_)), kStop.markup,
                                  quote_);
            if (span > 0) {
                std::memcpy(out_ + outEnd_, raw, size_t(span));
                outEnd_ += span;
                run_ += span;
                at_ += span;
                beforeLast_ = span >= 2 ? quint8(raw[span - 2]) : last_;
                last_ = quint8(raw[span - 1]);
                continue;
            }
        }
        char16_t unit = 0;
        if (width_ == Width::Byte)
            unit = quint8(raw[0]);
        else if (width_ == Width::Utf16LE)
            unit = char16_t(quint8(raw[0]) | quint8(raw[1]) << 8);
        else
            unit = char16_t(quint8(raw[0]) << 8 | quint8(raw[1]));
        at_ += width;
        take(unit, raw);
    }
}

void MarkupGuard::emitUnit(char16_t unit)
{
    if (width_ == Width::Byte) {
        out_[outEnd_++] = char(unit);
    } else if (width_ == Width::Utf16LE) {
        out_[outEnd_++] = char(unit & 0xff);
        out_[outEnd_++] = char(unit >> 8);
    } else {
        out_[outEnd_++] = char(unit >> 8);
        out_[outEnd_++] = char(unit & 0xff);
    }
}

void MarkupGuard::emitRaw(const char* raw)
{
    out_[outEnd_++] = raw[0];
    if (width_ != Width::Byte)
        out_[outEnd_++] = raw[1];
}

bool MarkupGuard::startsCharacter(char16_t unit) const
{
    // Never between a UTF-8 lead byte and its continuation, nor inside a surrogate pair.
    return width_ == Width::Byte ? (unit & 0xc0) != 0x80 : (unit < 0xdc00 || unit > 0xdfff);
}

void MarkupGuard::character(char16_t unit, const char* raw, bool inText)
{
    if (dropping_) {
        dropped_ += width_ == Width::Byte ? 1 : 2;
        return;
    }
    if (inText && entity_ > 0) {
        if (unit == u';')
            entity_ = 0;
        else if (++entity_ > kMaxEntityUnits)
            return fail(QStringLiteral("an entity reference longer than %1").arg(kMaxEntityUnits));
    } else if (run_ >= maxText_ && (startsCharacter(unit) || run_ >= maxText_ + 8)) {
        // (The second test ends the run in single-byte encodings that are not UTF-8.)
        dropping_ = true;
        dropped_ += width_ == Width::Byte ? 1 : 2;
        return;
    } else if (inText && unit == u'&') {
        entity_ = 1;
    }
    ++run_;
    emitRaw(raw);
}

void MarkupGuard::markup(const char* raw)
{
    emitRaw(raw);
    if (++run_ > maxMarkup_)
        fail(QStringLiteral("markup longer than %1 units").arg(maxMarkup_));
}

void MarkupGuard::fail(const QString& why)
{
    state_ = State::MarkupTooLong;
    setErrorString(why);
}

void MarkupGuard::toText()
{
    lex_ = Lex::Text;
    run_ = 0;
    dropping_ = false;
    entity_ = 0;
}

void MarkupGuard::take(char16_t unit, const char* raw)
{
    const char16_t last = last_, beforeLast = beforeLast_;
    beforeLast_ = last_;
    last_ = unit;
    switch (lex_) {
    case Lex::Text:
        if (unit == u'<') {
            lex_ = Lex::Open;
            run_ = 0;
            markup(raw);
            return;
        }
        return character(unit, raw, true);
    case Lex::Open:
        if (unit == u'!') {
            lex_ = Lex::Bang;
            bang_ = 0;
            return markup(raw);
        }
        if (unit == u'?') {
            lex_ = Lex::Instruction;
            last_ = 0;  // "<?>" does not end it
            return markup(raw);
        }
        lex_ = Lex::Tag;
        quote_ = 0;
        break;  // the unit is the tag's
    case Lex::Bang:
        if (bang_ == 0 && unit == u'-') {
            bang_ = -1;
            return markup(raw);
        }
        if (bang_ == -1 && unit == u'-') {
            lex_ = Lex::Comment;
            last_ = 0;  // "<!-->" does not end it
            return markup(raw);
        }
        if (bang_ >= 0 && unit == kCData[bang_]) {
            if (++bang_ == kCDataLength) {
                markup(raw);
                lex_ = Lex::CData;
                run_ = 0;
                dropping_ = false;
                last_ = 0;
                return;
            }
            return markup(raw);
        }
        lex_ = Lex::Declaration;
        quote_ = 0;
        brackets_ = 0;
        break;  // the unit is the declaration's
    default:
        break;
    }

    switch (lex_) {
    case Lex::Tag:
    case Lex::Declaration:
        markup(raw);
        if (quote_ != 0) {
            if (unit == quote_)
                quote_ = 0;
        } else if (unit == u'"' || unit == u'\'') {
            quote_ = unit;
        } else if (lex_ == Lex::Declaration && unit == u'[') {
            ++brackets_;
        } else if (lex_ == Lex::Declaration && unit == u']') {
            --brackets_;
        } else if (unit == u'>' && (lex_ == Lex::Tag || brackets_ <= 0)) {
            toText();
        }
        return;
    case Lex::Comment:
        markup(raw);
        if (unit == u'>' && last == u'-' && beforeLast == u'-')
            toText();
        return;
    case Lex::Instruction:
        markup(raw);
        if (unit == u'>' && last == u'?')
            toText();
        return;
    case Lex::CData:
        if (unit == u'>' && last == u']' && beforeLast == u']') {
            // The "]]" before it were left out with the rest.
            if (dropping_) {
                emitUnit(u']');
                emitUnit(u']');
            }
            emitRaw(raw);
            toText();
            return;
        }
        return character(unit, raw, false);
    default:
        return;
    }
}

}  // namespace vistrelo::guide
