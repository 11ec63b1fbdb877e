/*
 * Holds the installer's wording and the fixed names it uses on disk. The status texts feed the
 * step table, and the folder and file names are joined under the data root to form the
 * installation's paths.
 */
#pragma once

// The installer's fixed texts and names, shown and written as they are.

#include <string_view>

namespace nv::installer::texts {

inline constexpr std::string_view Version = "1.36";
inline constexpr std::string_view TitleTemplate = "노르비아 설치 - version xxx";
// The number is written out here, not taken from Version, so both have to change together.
inline constexpr std::string_view Title = "노르비아 설치 - version 1.36";
inline constexpr std::string_view StatusReady = "설치를 시작 하려면 아래 설치 버튼을 누르세요 ";
inline constexpr std::string_view Install = "설 치";
inline constexpr std::string_view Cancel = "취 소";
inline constexpr std::string_view Close = "닫 기";
inline constexpr std::string_view StatusPrepare = "설치 준비 ....";
inline constexpr std::string_view StatusStage1 = "설치 1/4 단계 ....";
inline constexpr std::string_view StatusStage2 = "설치 2/4 단계 ....";
inline constexpr std::string_view StatusStage3 = "설치 3/4 단계 ....";
inline constexpr std::string_view StatusStage4 = "설치 4/4 단계 ....";
inline constexpr std::string_view StatusDone = "노르비아 설치완료 !";
inline constexpr std::string_view ForeignHome = "run nvsetup as the user, or use --system";

// These names also locate what an earlier installation left. After a change, the unregister stage
// would look under the new names and leave files under the old ones in place.
inline constexpr std::string_view VendorFolder = "Velmorasoft";
inline constexpr std::string_view LibraryFolder = "lib";
inline constexpr std::string_view FontFolder = "FONT";
inline constexpr std::string_view FontFile = "ZUDERURUZIDA.TTF";
// Compared with the family names fontconfig reports, so it has to match the family inside the
// font, not the file name.
inline constexpr std::string_view MusicFace = "ZuderurUzidA";
inline constexpr std::string_view ProgramFile = "nv";
inline constexpr std::string_view BundleFolder = "web";

inline constexpr std::string_view ScoreType = "application/x-nvd";
inline constexpr std::string_view DesktopFile = "velmorasoft-nv.desktop";
inline constexpr std::string_view MimePackageFile = "velmorasoft-nv.xml";
inline constexpr std::string_view ManifestFile = "registration.list";

} // namespace nv::installer::texts
