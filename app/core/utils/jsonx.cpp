#include "core/utils/jsonx.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<qint64> truncateToInt(double value)
{
    // 2^63 is exactly representable; everything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(value));
}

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

} // namespace

namespace JsonX {

Json decode(const QByteArray &utf8)
{
    // nlohmann stops at a NUL byte as if the text ended there; JSON never holds one raw.
    if (utf8.contains('\0')) {
        throw std::invalid_argument("JSON text holds a NUL byte");
    }
    return Json::parse(utf8.cbegin(), utf8.cend());
}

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
    if (number.match(text).hasMatch()) {
        bool ok = false;
        const double parsed = text.toLatin1().toDouble(&ok);
        // toDouble reports overflow as failure; the value is still infinite.
        if (ok || std::isinf(parsed)) {
            return parsed;
        }
        return std::nullopt;
    }
    if (const auto match = word.match(text); match.hasMatch()) {
        if (match.captured(2) == u"NaN") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const double infinity = std::numeric_limits<double>::infinity();
        return match.captured(1) == u"-" ? -infinity : infinity;
    }
    return std::nullopt;
}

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

QString str(const Json *value)
{
    return strOrNull(value).value_or(QString());
}

QString str(const Json &value)
{
    return str(&value);
}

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
