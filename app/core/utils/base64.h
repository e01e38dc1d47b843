#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <functional>
#include <optional>

// Standard base64 in one linear pass, for texts of any size: login states run to hundreds
// of megabytes, so nothing here uses a regex, recursion or a second copy of the input.
namespace Base64 {

[[nodiscard]] constexpr qsizetype encodedSize(qsizetype bytes)
{
    return (bytes + 2) / 3 * 4;
}

// Writes encodedSize(size) characters to out.
void encodeInto(const char *in, qsizetype size, char *out);
[[nodiscard]] QByteArray encode(QByteArrayView bytes);

// Strict: only the alphabet, a length that is a multiple of four, padding only at the end.
[[nodiscard]] bool isStrict(QByteArrayView text);
// The decoded length, or none when text is not strict base64. out may be text's own
// storage: the decoded bytes never overtake the characters still to be read.
[[nodiscard]] std::optional<qsizetype> decodeStrictInto(const char *text, qsizetype size, char *out);
[[nodiscard]] std::optional<QByteArray> decodeStrict(QByteArrayView text);

// Encodes a stream of pieces, handing the characters to sink in blocks.
class StreamEncoder {
public:
    using Sink = std::function<void(QByteArrayView)>;

    explicit StreamEncoder(Sink sink);
    void feed(QByteArrayView bytes);
    // Encodes what is left, with padding. Call once, at the end.
    void finish();

private:
    void flush();

    Sink m_sink;
    char m_carry[3] = {};
    qsizetype m_carried = 0;
    QByteArray m_block;
};

} // namespace Base64
