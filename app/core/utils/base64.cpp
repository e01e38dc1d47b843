#include "core/utils/base64.h"

#include <array>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qint8 invalid = -1;

constexpr std::array<qint8, 256> decodingTable()
{
    std::array<qint8, 256> table{};
    table.fill(invalid);
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<qint8>(i);
    }
    return table;
}

constexpr std::array<qint8, 256> sextets = decodingTable();

qint8 sextetOf(char c)
{
    return sextets[static_cast<unsigned char>(c)];
}

// The number of "=" at the end of a strict text, or none when the text is not strict.
std::optional<qsizetype> strictPadding(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0) {
        return std::nullopt;
    }
    qsizetype padding = 0;
    if (size > 0 && text[size - 1] == '=') {
        padding = text[size - 2] == '=' ? 2 : 1;
    }
    for (qsizetype i = 0; i < size - padding; ++i) {
        if (sextetOf(text[i]) == invalid) {
            return std::nullopt;
        }
    }
    return padding;
}

// Characters per encoded block handed to a stream's sink.
constexpr qsizetype blockSize = 64 * 1024;

} // namespace

namespace Base64 {

void encodeInto(const char *in, qsizetype size, char *out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(in);
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        const quint32 group = quint32(bytes[i]) << 16 | quint32(bytes[i + 1]) << 8 | bytes[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    const qsizetype rest = size - i;
    if (rest == 0) {
        return;
    }
    const quint32 group = quint32(bytes[i]) << 16 | (rest == 2 ? quint32(bytes[i + 1]) << 8 : 0);
    *out++ = alphabet[group >> 18];
    *out++ = alphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
    *out = '=';
}

QByteArray encode(QByteArrayView bytes)
{
    QByteArray text(encodedSize(bytes.size()), Qt::Uninitialized);
    encodeInto(bytes.data(), bytes.size(), text.data());
    return text;
}

bool isStrict(QByteArrayView text)
{
    return strictPadding(text).has_value();
}

std::optional<qsizetype> decodeStrictInto(const char *text, qsizetype size, char *out)
{
    const auto strict = strictPadding(QByteArrayView(text, size));
    if (!strict) {
        return std::nullopt;
    }
    const qsizetype padding = *strict;
    const qsizetype fullGroups = size / 4 - (padding > 0 ? 1 : 0);
    char *const start = out;
    for (qsizetype group = 0; group < fullGroups; ++group) {
        const char *in = text + group * 4;
        const quint32 bits = quint32(sextetOf(in[0])) << 18 | quint32(sextetOf(in[1])) << 12 |
                             quint32(sextetOf(in[2])) << 6 | quint32(sextetOf(in[3]));
        *out++ = char(bits >> 16);
        *out++ = char((bits >> 8) & 0xff);
        *out++ = char(bits & 0xff);
    }
    if (padding > 0) {
        const char *in = text + fullGroups * 4;
        const quint32 bits = quint32(sextetOf(in[0])) << 18 | quint32(sextetOf(in[1])) << 12 |
                             (padding == 1 ? quint32(sextetOf(in[2])) << 6 : 0);
        *out++ = char(bits >> 16);
        if (padding == 1) {
            *out++ = char((bits >> 8) & 0xff);
        }
    }
    return out - start;
}

std::optional<QByteArray> decodeStrict(QByteArrayView text)
{
    QByteArray bytes(text.size() / 4 * 3, Qt::Uninitialized);
    const auto size = decodeStrictInto(text.data(), text.size(), bytes.data());
    if (!size) {
        return std::nullopt;
    }
    bytes.truncate(*size);
    return bytes;
}

StreamEncoder::StreamEncoder(Sink sink) : m_sink(std::move(sink))
{
    m_block.reserve(blockSize + 4);
}

void StreamEncoder::feed(QByteArrayView bytes)
{
    const char *in = bytes.data();
    qsizetype left = bytes.size();
    while (m_carried > 0 && m_carried < 3 && left > 0) {
        m_carry[m_carried++] = *in++;
        --left;
    }
    if (m_carried == 3) {
        const qsizetype at = m_block.size();
        m_block.resize(at + 4);
        encodeInto(m_carry, 3, m_block.data() + at);
        m_carried = 0;
    }
    while (left >= 3) {
        const qsizetype room = (blockSize - m_block.size()) / 4 * 3;
        if (room <= 0) {
            flush();
            continue;
        }
        const qsizetype take = std::min(room, left / 3 * 3);
        const qsizetype at = m_block.size();
        m_block.resize(at + encodedSize(take));
        encodeInto(in, take, m_block.data() + at);
        in += take;
        left -= take;
    }
    for (; left > 0; --left) {
        m_carry[m_carried++] = *in++;
    }
}

void StreamEncoder::finish()
{
    if (m_carried > 0) {
        const qsizetype at = m_block.size();
        m_block.resize(at + 4);
        encodeInto(m_carry, m_carried, m_block.data() + at);
        m_carried = 0;
    }
    flush();
}

void StreamEncoder::flush()
{
    if (!m_block.isEmpty()) {
        m_sink(m_block);
        m_block.resize(0);
    }
}

} // namespace Base64
