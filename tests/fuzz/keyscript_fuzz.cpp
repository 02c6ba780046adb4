// The key-script parser on any bytes: it never fails to stop, a refusal
// points inside the text, and a script it takes, written back, parses to the
// same keys at the same times (and is written back the same again). The
// UTF-8 codec's two readers agree on every prefix of the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "keyscript.h"
#include "utf8.h"

namespace {

void check_codec(std::string_view bytes) {
    const pc::utf8::Decoded whole = pc::utf8::decode_one(bytes);
    pc::utf8::Decoder decoder;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto step = decoder.feed(static_cast<std::uint8_t>(bytes[i]));
        if (step == pc::utf8::Decoder::Step::More) continue;
        const bool character = step == pc::utf8::Decoder::Step::Character;
        FUZZ_REQUIRE(character == (whole.length == i + 1), "decode_one length %zu, decoder stops at %zu", whole.length, i);
        if (character) {
            FUZZ_REQUIRE(decoder.code_point() == whole.code_point, "code points differ");
            std::string again;
            pc::utf8::append(again, whole.code_point);
            FUZZ_REQUIRE(again == bytes.substr(0, whole.length), "U+%X encodes otherwise", unsigned(whole.code_point));
        }
        return;
    }
    FUZZ_REQUIRE(whole.length == 0, "a character taken from bytes cut short");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_codec(text);

    pc::KeyScript script;
    pc::KeyScriptError error;
    if (!pc::parse_key_script(text, script, error)) {
        FUZZ_REQUIRE(error.offset < size, "refused at %zu of %zu bytes", error.offset, size);
        FUZZ_REQUIRE(!error.message.empty(), "a refusal without a reason");
        const pc::ScriptPlace at = pc::place_in_script(text, error.offset);
        FUZZ_REQUIRE(at.column <= at.character && at.character <= error.offset + 1 && at.line <= error.offset + 1,
                     "place %zu/%zu:%zu for offset %zu", at.character, at.line, at.column, error.offset);
        return 0;
    }
    std::uint64_t before = 0;
    for (const pc::ScriptedKey& k : script.all()) {
        FUZZ_REQUIRE(k.at_ms >= before, "time goes back");
        before = k.at_ms;
    }
    const std::string written = pc::key_script_text(script);
    pc::KeyScript again;
    FUZZ_REQUIRE(pc::parse_key_script(written, again, error), "written script refused: %s", error.message.c_str());
    FUZZ_REQUIRE(again == script, "written script types %zu keys, not %zu", again.size(), script.size());
    FUZZ_REQUIRE(pc::key_script_text(again) == written, "written twice, two scripts");
    return 0;
}
