// The tolerant JsonX readers on every value of an arbitrary JSON document, and the number
// texts on arbitrary text: nothing throws, and each reader gives what its rule says.
#include "fuzz_support.h"

#include "core/utils/jsonx.h"

#include <cmath>

namespace {

void checkNumberText(double value)
{
    const QString text = JsonX::numberText(value);
    if (!std::isfinite(value)) {
        return;
    }
    // Shortest round-trip form that always shows a fraction or an exponent.
    FUZZ_CHECK(text.contains(u'.') || text.contains(u'e') || text.contains(u'E'), Fuzz::quoted(text));
    const auto back = JsonX::doubleFromText(text);
    FUZZ_CHECK(back && *back == value && std::signbit(*back) == std::signbit(value), Fuzz::quoted(text));
}

void checkValue(const Json &value, int depth)
{
    const auto text = JsonX::strOrNull(value);
    FUZZ_CHECK(JsonX::str(value) == text.value_or(QString()), value.dump());
    switch (value.type()) {
    case Json::value_t::string:
        FUZZ_CHECK(text && text->toStdString() == value.get<std::string>(), value.dump());
        break;
    case Json::value_t::boolean:
        FUZZ_CHECK(text == (value.get<bool>() ? u"true" : u"false"), value.dump());
        break;
    case Json::value_t::number_integer:
        FUZZ_CHECK(text == QString::number(value.get<qint64>()), value.dump());
        FUZZ_CHECK(JsonX::intOrNull(value) == value.get<qint64>(), value.dump());
        // The text form of an integer reads back as the same integer.
        FUZZ_CHECK(JsonX::intOrNull(Json(text->toStdString())) == value.get<qint64>(), value.dump());
        break;
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        checkNumberText(number);
        const auto integer = JsonX::intOrNull(value);
        if (std::isfinite(number) && std::fabs(number) < 9.2e18) {
            FUZZ_CHECK(integer == qint64(std::trunc(number)), value.dump());
        }
        break;
    }
    case Json::value_t::null:
    case Json::value_t::object:
    case Json::value_t::array:
        FUZZ_CHECK(!text && !JsonX::intOrNull(value) && !JsonX::numberOrNull(&value), value.dump());
        break;
    default:
        break;
    }
    FUZZ_CHECK(JsonX::intOf(value, 7) == JsonX::intOrNull(value).value_or(7), value.dump());
    FUZZ_CHECK((JsonX::mapOrNull(&value) != nullptr) == value.is_object(), value.dump());
    FUZZ_CHECK(JsonX::mapOf(value).is_object() && JsonX::listOf(value).is_array(), value.dump());
    FUZZ_CHECK(JsonX::listOf(value).size() == (value.is_array() ? value.size() : 0), value.dump());
    FUZZ_CHECK(JsonX::path(value, QString()) == &value && JsonX::path(value, QStringLiteral("..")) == &value,
               value.dump());

    const JsonX::StringMap strings = JsonX::stringMapOf(value);
    FUZZ_CHECK(strings.size() == (value.is_object() ? value.size() : 0), value.dump());
    if (value.is_object()) {
        size_t index = 0;
        for (const auto &[key, member] : value.items()) {
            const QString name = QString::fromStdString(key);
            FUZZ_CHECK(strings[index].first == name, value.dump());
            ++index;
            // A key without dots is one step of a path; nested keys are two.
            if (!name.isEmpty() && !name.contains(u'.')) {
                FUZZ_CHECK(JsonX::path(value, name) == &member, value.dump());
                FUZZ_CHECK(JsonX::strPath(value, name) == JsonX::strOrNull(member), value.dump());
                if (member.is_object()) {
                    for (const auto &[innerKey, inner] : member.items()) {
                        const QString innerName = QString::fromStdString(innerKey);
                        if (!innerName.isEmpty() && !innerName.contains(u'.')) {
                            FUZZ_CHECK(JsonX::path(value, name + u'.' + innerName) == &inner, value.dump());
                        }
                    }
                }
            }
        }
    }
    if (depth < 64 && value.is_structured()) {
        for (const Json &child : value) {
            checkValue(child, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    // Lifting strings of any length out before parsing changes neither tree nor verdict.
    std::optional<Json> lifted;
    try {
        lifted = JsonX::decodeLarge(input, 1);
    } catch (const std::exception &) {
    }
    FUZZ_CHECK(lifted == JsonX::tryDecode(input), input.toStdString());
    if (const auto document = JsonX::tryDecode(input)) {
        checkValue(*document, 0);
        // Both encodings decode to the same document.
        FUZZ_CHECK(JsonX::decode(JsonX::encodeCompact(*document)) == *document, document->dump());
        FUZZ_CHECK(JsonX::decode(JsonX::encodePretty(*document)) == *document, document->dump());
    }
    // The same bytes as a text value, for the number readers.
    const QString text = QString::fromUtf8(input);
    if (const auto number = JsonX::doubleFromText(text)) {
        checkNumberText(*number);
    }
    const Json asText(text.toStdString());
    if (const auto integer = JsonX::intOrNull(asText)) {
        FUZZ_CHECK(JsonX::doubleFromText(text) || text.trimmed().contains(QStringLiteral("0x"), Qt::CaseInsensitive),
                   Fuzz::quoted(text));
    }
    return 0;
}
