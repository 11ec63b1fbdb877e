// The files of the bundle by their plain names. make web gives every file but the entry points a
// name with its content hash (scripts/web-bundle) and writes the list here, so that a server
// may let readers keep them for a year; a page that uses the files as they are in the source
// finds them under their plain names.
export const FILES = {};

// The address of a bundle file beside the module at base.
export function bundled(name, base) {
    return new URL(FILES[name] ?? name, base);
}
