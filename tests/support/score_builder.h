#pragma once

// Small helpers that build documents and files for the tests.

#include "document/note_data.h"
#include "document/note_work.h"
#include "platform/interfaces/platform.h"
#include "support/any_kind.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nv::test {

struct NoteSpec {
    std::uint8_t step { 34 };
    std::uint8_t accidental { 0 };
};

struct VoiceSpec {
    std::uint16_t duration { 960 };
    std::vector<NoteSpec> notes;
    std::uint8_t dots { 0 };
    std::uint8_t grace_style { 0 };
};

// A chord payload with the given voices in voice slots 0, 1, ...; identifiers are taken from
// next_id upwards.
Bytes chord_payload(std::vector<VoiceSpec> const& voices, std::int32_t& next_id);

TNoteEvent make_event(test::AnyKind kind, std::int32_t id, Bytes payload = {}, std::int16_t width = 0);

// A document that holds at least one non-default object of every kind the file format stores:
// header and settings values, two tracks with events of many kinds and every annotation list,
// lines, page texts, a picture and shapes.
void build_rich_document(TNoteData& document);

// The section stream of a document in the current layout.
Bytes sections_of(TNoteData const& document);

// A fresh empty folder for one test's files.
std::filesystem::path temp_dir();
std::filesystem::path write_file(std::filesystem::path const& path, Bytes const& bytes);

// A small valid JPEG (8x8 pixels).
Bytes tiny_jpeg();

// The native JPEG decoder, for the tests that read real pictures.
platform::ImageDecoder const& jpeg_decoder();

// A decoder that decodes nothing: it keeps the JPEG data it was asked about and answers each with
// a new 1 x 1 bitmap, so that a test sees which decoder a reader used and how often.
class CountingDecoder : public platform::ImageDecoder {
public:
    std::shared_ptr<RgbBitmap const> DecodeJpeg(std::span<std::uint8_t const> jpeg) const override
    {
        asked.emplace_back(jpeg.begin(), jpeg.end());
        auto bitmap = std::make_shared<RgbBitmap>();
        bitmap->width = 1;
        bitmap->height = 1;
        bitmap->pixels = { 1, 2, 3 };
        return bitmap;
    }
    mutable std::vector<Bytes> asked;
};

} // namespace nv::test
