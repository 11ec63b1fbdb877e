#pragma once

// Every caption and message of the viewer, as the reader sees them (UTF-8; the host shows
// them as they stand). "\r" is a line break in a message box.

namespace nv::control::texts {

// The version of the viewer, shown in its version label and compared with the version that a
// page announces.
inline constexpr char const* ControlVersion = "1.36";
inline constexpr char const* VersionLabel = "노르비아 : 1.36";

// The download page's button.
inline constexpr char const* DownloadDesign = "다운 로드 중...";
inline constexpr char const* Downloading = "다운 로드중 ..";
inline constexpr char const* Retry = "다시 시도 하기";

// The toolbar.
inline constexpr char const* PreviousPage = "◀";
inline constexpr char const* NextPage = "▶";
inline constexpr char const* Zoom = "확대";
inline constexpr char const* ZoomIn = "+";
inline constexpr char const* ZoomOut = "-";
inline constexpr char const* EditClosed = "편집하기▼";
inline constexpr char const* EditOpen = "편집하기▲";
inline constexpr char const* Print = "인쇄하기";
inline constexpr char const* Play = "연주듣기▶";
inline constexpr char const* Stop = "▣";

// The edit panel.
inline constexpr char const* PaperGroup = "용지설정";
inline constexpr char const* Portrait = "세로";
inline constexpr char const* Landscape = "가로";
inline constexpr char const* ChordFont = "코드폰트";
inline constexpr char const* LyricFont = "가사폰트";
inline constexpr char const* SymbolFont = "기호폰트";
inline constexpr char const* Transpose = "조옮김";
inline constexpr char const* NotationSize = "폰트";
inline constexpr char const* LyricPosition = "가사위치";
inline constexpr char const* ChordPosition = "코드위치";
inline constexpr char const* OtherPosition = "기타위치";
inline constexpr char const* PedalPosition = "페달위치";
inline constexpr char const* Help = "도움말";
inline constexpr char const* Up = "▲";
inline constexpr char const* Down = "▼";
inline constexpr char const* MoveText = "글이동";
inline constexpr char const* EnterText = "글입력";
inline constexpr char const* ChangeText = "글수정";
inline constexpr char const* DeleteText = "글삭제";

// Messages.
inline constexpr char const* CannotRead = "파일을 읽어들일 수 없습니다\r\r비밀번호 오류이거나 LOAD 오류 입니다 ";
inline constexpr char const* BadHelpAddress = "도움말 주소가 올바르지 않습니다 !";
inline constexpr char const* CurrentVersion = "현재버전 : ";
inline constexpr char const* LatestVersion = "최신버전 : ";

// The face of the music font and the size the view draws it at.
inline constexpr char const* MusicFace = "ZuderurUzidA";
inline constexpr int MusicSize = 48;

} // namespace nv::control::texts
