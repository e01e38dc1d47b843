// AuthBundle::tryDecode on arbitrary text: it never fails, and a bundle it yields is
// valid, keeps only safe paths and re-encodes to text that decodes to an equal bundle.
#include "fuzz_support.h"

#include "data/models/auth_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto bundle = AuthBundle::tryDecode(Fuzz::bytes(data, size));
    if (!bundle) {
        return 0;
    }
    FUZZ_CHECK(bundle->isValid(), bundle->encode().toStdString());
    FUZZ_CHECK(AuthBundle::isSafeUid(bundle->uid), Fuzz::quoted(bundle->uid));
    for (const auto &[path, content] : bundle->files) {
        FUZZ_CHECK(AuthBundle::isSafeRelativePath(path), Fuzz::quoted(path));
        FUZZ_CHECK(decodeStrictBase64(content.toLatin1()).has_value(), Fuzz::quoted(content));
    }
    const QByteArray encoded = bundle->encode();
    const auto again = AuthBundle::tryDecode(encoded);
    FUZZ_CHECK(again.has_value() && *again == *bundle, encoded.toStdString());
    FUZZ_CHECK(again->encode() == encoded, encoded.toStdString());
    return 0;
}
