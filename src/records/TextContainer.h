#pragma once
// The byte container of both save files: one UTF-8 text string in a fixed binary stream.
//
//   00 | 01 00 00 00 | FF FF FF FF | 01 00 00 00 | 00 00 00 00    stream header: root object 1,
//   06 | 01 00 00 00 | length | text | 0B                        no header object, version 1.0;
//                                                                string object 1; end of stream
//
// The length is the text's byte count as an unsigned LEB128 number of 1 to 5 bytes, so a file is
// 23 + k + n bytes for a k-byte length and n bytes of text.
#include <string>
#include <string_view>

namespace tb {

// The container holding `text`. Text that is not UTF-8 or too long for the length field throws
// SaveFileError naming `file`.
std::string packTextContainer(std::string_view text, const std::string& file);
// The text a container holds. Anything but the exact layout (a short or over-long file, another
// record kind, a bad length, text that is not UTF-8) throws SaveFileError naming `file`.
std::string unpackTextContainer(std::string_view bytes, const std::string& file);

// A game save keeps a last good copy beside its file; a file written by a tool is only the file.
enum class SaveCopies { WithLastGood, One };

// Writes `text` in a container to `path`, replacing the old file atomically: a failed write
// leaves the old file whole and throws SaveFileError naming `path`.
void writeTextContainerFile(const std::string& path, std::string_view text,
                            SaveCopies copies = SaveCopies::WithLastGood);
// The text of the container file at `path`; SaveFileError when it cannot be read or is damaged
// (something not a regular file at the path counts as damaged).
std::string readTextContainerFile(const std::string& path);

}  // namespace tb
