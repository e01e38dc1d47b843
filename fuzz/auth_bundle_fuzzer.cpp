// AuthBundle::tryDecode on arbitrary text: it never fails, and a bundle it yields is
// valid, keeps only safe paths and re-encodes, as a JSON tree would, to text that decodes
// to an equal bundle.
#include "fuzz_support.h"

#include "core/utils/jsonx.h"
#include "data/models/auth_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto bundle = AuthBundle::tryDecode(Fuzz::bytes(data, size));
    if (!bundle) {
        return 0;
    }
    FUZZ_CHECK(bundle->isValid(), bundle->encode().toStdString());
    FUZZ_CHECK(AuthBundle::isSafeUid(bundle->uid), Fuzz::quoted(bundle->uid));
    for (const auto &entry : bundle->files) {
        FUZZ_CHECK(AuthBundle::isSafeRelativePath(entry.first), Fuzz::quoted(entry.first));
    }
    const QByteArray encoded = bundle->encode();
    const auto again = AuthBundle::tryDecode(encoded);
    FUZZ_CHECK(again.has_value() && *again == *bundle, encoded.toStdString());
    FUZZ_CHECK(again->encode() == encoded, encoded.toStdString());
    // The stored form is what a JSON tree of the same members would write.
    Json tree = Json::object();
    tree["version"] = 1;
    tree["uid"] = bundle->uid.toStdString();
    tree["capturedAt"] = bundle->capturedAt;
    tree["files"] = Json::object();
    for (const auto &[path, content] : bundle->files) {
        tree["files"][path.toStdString()] = content.toBase64().toStdString();
    }
    FUZZ_CHECK(JsonX::encodeCompact(tree) == encoded, encoded.toStdString());
    return 0;
}
