// Stands in for the Vorbis decoder that spessasynth_core uses for compressed (SF3) banks. The
// viewer ships an uncompressed SoundFont 2, so the decoder would only add to the download.
export class StbVorbis {
    static ready = Promise.resolve();

    static decode() {
        throw new Error("compressed sound banks are not supported by this viewer");
    }
}
