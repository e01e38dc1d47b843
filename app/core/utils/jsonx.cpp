/*
 * Parses, prints and tolerantly reads nlohmann ordered JSON. decode refuses NUL bytes and parses
 * strictly. decodeLarge first rewrites the text in its own buffer, replacing each long plain
 * string with "" and recording its value under its string-token index. It then runs the SAX parser
 * with a builder that counts string tokens in the same order and moves each recorded value back
 * into place. The readers take a null pointer as a missing member and convert instead of throwing:
 * numbers become text, text is parsed as decimal, hexadecimal or NaN/Infinity, and floats are
 * truncated to integers when they fit.
 */
#include "core/utils/jsonx.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Truncates toward zero, so -2.7 gives -2; -2^63 itself passes and converts exactly, while NaN,
// infinities and 9.3e18 give none.
std::optional<qint64> truncateToInt(double value)
{
    // 2^63 is exactly representable; everything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(value));
}

// Tries a whole decimal, then signed hexadecimal, then anything doubleFromText accepts, truncated:
// " 0x1F " gives 31, "-0x10" gives -16, "12.9" gives 12 and "1e3" gives 1000. A decimal too large
// for qint64 fails toLongLong and falls through to the double path, where "9999999999999999999" is
// at least 2^63 and gives none.
std::optional<qint64> intFromText(const QString &raw)
{
    const QString text = raw.trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hexadecimal(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    bool ok = false;
    if (decimal.match(text).hasMatch()) {
        const qint64 parsed = text.toLongLong(&ok, 10);
        if (ok) {
            return parsed;
        }
    } else if (const auto match = hexadecimal.match(text); match.hasMatch()) {
        const qint64 magnitude = match.captured(2).toLongLong(&ok, 16);
        if (ok) {
            return match.captured(1) == u"-" ? -magnitude : magnitude;
        }
    }
    if (const auto asDouble = JsonX::doubleFromText(text)) {
        return truncateToInt(*asDouble);
    }
    return std::nullopt;
}

const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

const Json &emptyArray()
{
    static const Json empty = Json::array();
    return empty;
}

// Pairs a lifted value with the index of the string token it replaced; the builder matches it by
// counting strings in the same order.
struct LiftedString {
    // Counts every string token, keys included, in the order of the text.
    std::size_t token = 0;
    std::string value;
};

// Whether the quote at quote is escaped: an odd number of backslashes before it.
bool escapedAt(const char *begin, const char *quote)
{
    // Counts back from the quote while bytes are backslashes, never before begin: in a\\" the two
    // backslashes escape each other and the quote closes the string, while three would escape it.
    qsizetype backslashes = 0;
    for (const char *at = quote - 1; at >= begin && *at == '\\'; --at) {
        ++backslashes;
    }
    return backslashes % 2 == 1;
}

// Accepts only bytes 0x20..0x7e other than backslash, so the text needs no unescaping and holds no
// control bytes or multibyte UTF-8 sequences.
bool isPlain(const char *begin, const char *end)
{
    bool plain = true;
    // No early exit: the plain loop is one the compiler vectorises.
    for (const char *at = begin; at < end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        plain &= c >= 0x20 && c <= 0x7e && c != '\\';
    }
    return plain;
}

// Copies the text onto itself, leaving "" in place of each long plain string: printable
// ASCII without escapes, whose text is its value, so the tree gets it unchanged.
std::vector<LiftedString> liftLongStrings(QByteArray &text, qsizetype liftedLength)
{
    std::vector<LiftedString> lifted;
    char *const bytes = text.data();
    const qsizetype size = text.size();
    // write never gets ahead of read: a lifted string shrinks to two bytes and every other byte is
    // copied at its own length, so each copy reads bytes not yet overwritten, and memmove handles
    // the overlap.
    qsizetype write = 0;
    std::size_t token = 0;
    // A quote seen here always opens a string, because each string is skipped whole, so quotes
    // inside strings are never taken for openers.
    for (qsizetype read = 0; read < size;) {
        if (bytes[read] != '"') {
            bytes[write++] = bytes[read++];
            continue;
        }
        // The closing quote is the first one not escaped; plain strings have no escapes.
        const char *quote = static_cast<const char *>(std::memchr(bytes + read + 1, '"', std::size_t(size - read - 1)));
        // The backslash count starts after the opening quote, so that quote is never counted as a
        // backslash run's end.
        while (quote != nullptr && escapedAt(bytes + read + 1, quote)) {
            quote = static_cast<const char *>(std::memchr(quote + 1, '"', std::size_t(bytes + size - quote - 1)));
        }
        const qsizetype end = quote == nullptr ? size : quote - bytes;
        if (end >= size) {
            // Unterminated: left to the parser to refuse.
            std::memmove(bytes + write, bytes + read, std::size_t(size - read));
            write += size - read;
            break;
        }
        // length excludes both quotes: with liftedLength 1024, a 1500-byte plain string is
        // recorded and replaced by "", and the text shrinks by 1500 bytes.
        const qsizetype length = end - read - 1;
        if (length >= liftedLength && isPlain(bytes + read + 1, bytes + end)) {
            lifted.push_back({token, std::string(bytes + read + 1, std::size_t(length))});
            bytes[write++] = '"';
            bytes[write++] = '"';
        } else {
            std::memmove(bytes + write, bytes + read, std::size_t(length + 2));
            write += length + 2;
        }
        read = end + 1;
        // Every string counts, lifted or not and keys included, matching the builder's count in
        // restored.
        ++token;
    }
    // truncate drops the tail freed by shrinking; squeeze gives back the unused capacity of a
    // buffer that may be megabytes.
    text.truncate(write);
    text.squeeze();
    return lifted;
}

// Builds the tree as the parser's own builder does (a repeated key keeps its first place
// and takes the last value), putting each lifted string back in its place. Strings are
// moved into the tree, never copied.
class LiftedStringsTreeBuilder {
public:
    // The tree is built straight into the caller's root; lifted must be in token order, as
    // liftLongStrings emits it.
    LiftedStringsTreeBuilder(Json &root, std::vector<LiftedString> lifted) : m_root(root), m_lifted(std::move(lifted))
    {
    }

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const std::string &) { return add(value); }
    // Strings and keys both pass through restored, so the token count advances exactly as the
    // lifting pass counted.
    bool string(std::string &value) { return add(std::move(restored(value))); }
    bool binary(Json::binary_t &value) { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(std::string &value)
    {
        // operator[] inserts a null member for a new key and returns the existing one for a
        // repeat; place then overwrites that slot, so a repeated key keeps its first position and
        // takes the last value.
        m_member = &(*m_open.back())[std::move(restored(value))];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    // Rethrows the parser's own exception, so decodeLarge fails as decode does instead of
    // returning a partial tree.
    template <class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &error)
    {
        throw error;
    }

private:
    // With nothing open the value becomes the root; inside an array it is appended; inside an
    // object it fills the slot key just made. Returns where it landed so open can push it.
    template <class Value>
    Json *place(Value &&value)
    {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return &m_root;
        }
        Json &parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(Json(std::forward<Value>(value)));
            return &parent.back();
        }
        *m_member = Json(std::forward<Value>(value));
        return m_member;
    }

    template <class Value>
    bool add(Value &&value)
    {
        place(std::forward<Value>(value));
        return true;
    }

    bool open(Json container)
    {
        // The pointer stays valid while the container is open, because its parent receives no new
        // element until the container closes.
        m_open.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    // Hands back the next lifted value when this token is the one it replaced, otherwise the
    // parser's own text; with lifted tokens 2 and 5, tokens 0 and 1 keep their text and token 2
    // takes the first lifted value.
    std::string &restored(std::string &value)
    {
        if (m_next < m_lifted.size() && m_lifted[m_next].token == m_token) {
            value = std::move(m_lifted[m_next++].value);
        }
        ++m_token;
        return value;
    }

    Json &m_root;
    // The containers being filled, innermost last; m_next is the next lifted entry to restore,
    // m_token the string token about to be seen.
    std::vector<Json *> m_open;
    Json *m_member = nullptr;
    std::vector<LiftedString> m_lifted;
    std::size_t m_next = 0;
    std::size_t m_token = 0;
};

} // namespace

namespace JsonX {

Json decodeLarge(QByteArray utf8, qsizetype liftedLength)
{
    std::vector<LiftedString> lifted = liftLongStrings(utf8, liftedLength);
    // Checked after lifting: lifted strings are printable, so no NUL can hide in them, and the
    // scan covers the shorter text.
    if (utf8.contains('\0')) {
        throw std::invalid_argument("JSON text holds a NUL byte");
    }
    Json result;
    LiftedStringsTreeBuilder builder(result, std::move(lifted));
    // Parse errors reach the builder's parse_error, which throws, so a bad text never yields a
    // tree.
    Json::sax_parse(utf8.cbegin(), utf8.cend(), &builder);
    return result;
}

Json decode(const QByteArray &utf8)
{
    // nlohmann stops at a NUL byte as if the text ended there; JSON never holds one raw.
    if (utf8.contains('\0')) {
        throw std::invalid_argument("JSON text holds a NUL byte");
    }
    return Json::parse(utf8.cbegin(), utf8.cend());
}

// Any failure, the NUL check included, gives none.
std::optional<Json> tryDecode(const QByteArray &utf8) noexcept
{
    try {
        return decode(utf8);
    } catch (...) {
        return std::nullopt;
    }
}

QByteArray encodeCompact(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

QByteArray encodePretty(const Json &value)
{
    return QByteArray::fromStdString(value.dump(2));
}

// NaN and infinities are spelled as words doubleFromText reads back, since dump prints null for
// them.
QString numberText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    return fromUtf8(Json(value).dump());
}

std::optional<double> doubleFromText(const QString &raw)
{
    const QString text = raw.trimmed();
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    static const QRegularExpression word(QStringLiteral("^([+-]?)(NaN|Infinity)$"));
    // The pattern admits only ASCII signs, digits, a point and an exponent, so toLatin1 loses
    // nothing; "1.", ".5" and "1e5" pass, "e5" and "0x10" do not.
    if (number.match(text).hasMatch()) {
        bool ok = false;
        const double parsed = text.toLatin1().toDouble(&ok);
        // toDouble reports overflow as failure; the value is still infinite.
        if (ok || std::isinf(parsed)) {
            return parsed;
        }
        return std::nullopt;
    }
    // The words are case-sensitive: "nan" and "inf" give none.
    if (const auto match = word.match(text); match.hasMatch()) {
        if (match.captured(2) == u"NaN") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const double infinity = std::numeric_limits<double>::infinity();
        return match.captured(1) == u"-" ? -infinity : infinity;
    }
    return std::nullopt;
}

// Scalars only: strings as they are, integers in decimal, floats through numberText, booleans as
// true or false; null, objects, arrays and binary give none.
std::optional<QString> strOrNull(const Json *value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    switch (value->type()) {
    case Json::value_t::string:
        return fromUtf8(value->get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(value->get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value->get<quint64>());
    case Json::value_t::number_float:
        return numberText(value->get<double>());
    case Json::value_t::boolean:
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

std::optional<QString> strOrNull(const Json &value)
{
    return strOrNull(&value);
}

// Empty for everything strOrNull declines, including null.
QString str(const Json *value)
{
    return strOrNull(value).value_or(QString());
}

QString str(const Json &value)
{
    return str(&value);
}

// Integers become doubles, so values beyond 2^53 may round.
std::optional<double> numberOrNull(const Json *value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_string()) {
        return doubleFromText(str(value));
    }
    return std::nullopt;
}

// Unsigned values above qint64's maximum give none instead of wrapping; floats truncate toward
// zero; booleans give none.
std::optional<qint64> intOrNull(const Json *value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    switch (value->type()) {
    case Json::value_t::number_integer:
        return value->get<qint64>();
    case Json::value_t::number_unsigned: {
        const auto unsignedValue = value->get<quint64>();
        if (unsignedValue > quint64(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return qint64(unsignedValue);
    }
    case Json::value_t::number_float:
        return truncateToInt(value->get<double>());
    case Json::value_t::string:
        return intFromText(fromUtf8(value->get_ref<const std::string &>()));
    default:
        return std::nullopt;
    }
}

std::optional<qint64> intOrNull(const Json &value)
{
    return intOrNull(&value);
}

qint64 intOf(const Json *value, qint64 fallback)
{
    return intOrNull(value).value_or(fallback);
}

qint64 intOf(const Json &value, qint64 fallback)
{
    return intOf(&value, fallback);
}

const Json *mapOrNull(const Json *value)
{
    return value != nullptr && value->is_object() ? value : nullptr;
}

const Json &mapOf(const Json *value)
{
    const Json *map = mapOrNull(value);
    return map != nullptr ? *map : emptyObject();
}

const Json &mapOf(const Json &value)
{
    return mapOf(&value);
}

// Keeps member order; nested objects and arrays become their compact JSON text, and members str
// declines, such as null, become empty strings. A non-object gives an empty list.
StringMap stringMapOf(const Json *value)
{
    StringMap result;
    const Json *map = mapOrNull(value);
    if (map == nullptr) {
        return result;
    }
    result.reserve(map->size());
    for (const auto &[key, member] : map->items()) {
        QString text;
        if (member.is_object() || member.is_array()) {
            text = fromUtf8(member.dump());
        } else {
            text = str(member);
        }
        result.emplace_back(fromUtf8(key), std::move(text));
    }
    return result;
}

StringMap stringMapOf(const Json &value)
{
    return stringMapOf(&value);
}

const Json &listOf(const Json *value)
{
    return value != nullptr && value->is_array() ? *value : emptyArray();
}

const Json &listOf(const Json &value)
{
    return listOf(&value);
}

// Empty segments are skipped, so "" and "." return value itself; for {"a":{"b":1}}, "a.b" gives 1
// and "a.b.c" gives null because 1 is not an object. Keys holding a dot cannot be reached.
const Json *path(const Json &value, const QString &dottedPath)
{
    const Json *current = &value;
    const QStringList segments = dottedPath.split(u'.', Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (!current->is_object()) {
            return nullptr;
        }
        const auto found = current->find(segment.toStdString());
        if (found == current->end()) {
            return nullptr;
        }
        current = &*found;
    }
    return current;
}

std::optional<QString> strPath(const Json &value, const QString &dottedPath)
{
    return strOrNull(path(value, dottedPath));
}

const Json *member(const Json &value, const char *key)
{
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

} // namespace JsonX
