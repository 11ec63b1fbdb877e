#include "control/paper_list.h"

namespace nv::control {

// The second column is the first in code page 949, the form that documents store as their paper
// name (iconv -f UTF-8 -t CP949 of the first column).
std::array<PaperItem, PaperItemCount> const PaperItems { {
    { "A6용지 105X148(mm)", "A6\xBF\xEB\xC1\xF6 105X148(mm)" },
    { "A5용지 148X210(mm)", "A5\xBF\xEB\xC1\xF6 148X210(mm)" },
    { "A4용지 210X297(mm)", "A4\xBF\xEB\xC1\xF6 210X297(mm)" },
    { "A3+용지(슈퍼용지) 330X483(mm)", "A3+\xBF\xEB\xC1\xF6(\xBD\xB4\xC6\xDB\xBF\xEB\xC1\xF6) 330X483(mm)" },
    { "A3용지 297X420(mm)", "A3\xBF\xEB\xC1\xF6 297X420(mm)" },
    { "A2용지 420X594(mm)", "A2\xBF\xEB\xC1\xF6 420X594(mm)" },
    { "A1용지 594X840(mm)", "A1\xBF\xEB\xC1\xF6 594X840(mm)" },
    { "A0용지 840X1188(mm)", "A0\xBF\xEB\xC1\xF6 840X1188(mm)" },
    { "64절지 89.5X127(mm)", "64\xC0\xFD\xC1\xF6 89.5X127(mm)" },
    { "32절(세금계산서用) 130X190(mm)", "32\xC0\xFD(\xBC\xBC\xB1\xDD\xB0\xE8\xBB\xEA\xBC\xAD\xE9\xC4) 130X190(mm)" },
    { "별지48절(간이영수증) 85X190(mm)",
        "\xBA\xB0\xC1\xF6"
        "48\xC0\xFD(\xB0\xA3\xC0\xCC\xBF\xB5\xBC\xF6\xC1\xF5) 85X190(mm)" },
    { "32절지 127X182(mm)", "32\xC0\xFD\xC1\xF6 127X182(mm)" },
    { "16절지 182X257(mm)", "16\xC0\xFD\xC1\xF6 182X257(mm)" },
    { "8절지 257X364(mm)", "8\xC0\xFD\xC1\xF6 257X364(mm)" },
    { "4절지 364X512(mm)", "4\xC0\xFD\xC1\xF6 364X512(mm)" },
    { "2절지 512X728(mm)", "2\xC0\xFD\xC1\xF6 512X728(mm)" },
    { "46전지 728X1024(mm)", "46\xC0\xFC\xC1\xF6 728X1024(mm)" },
    { "국전지 598X848(mm)", "\xB1\xB9\xC0\xFC\xC1\xF6 598X848(mm)" },
    { "국2절지 424X598(mm)",
        "\xB1\xB9"
        "2\xC0\xFD\xC1\xF6 424X598(mm)" },
    { "국4절지 426X306(mm)",
        "\xB1\xB9"
        "4\xC0\xFD\xC1\xF6 426X306(mm)" },
    { "국3절지 306X612(mm)",
        "\xB1\xB9"
        "3\xC0\xFD\xC1\xF6 306X612(mm)" },
    { "신국판 158X218(mm)", "\xBD\xC5\xB1\xB9\xC6\xC7 158X218(mm)" },
    { "B6 128X182(mm)", "B6 128X182(mm)" },
    { "B5(16절지,46배판) 182X257(mm)", "B5(16\xC0\xFD\xC1\xF6,46\xB9\xE8\xC6\xC7) 182X257(mm)" },
    { "B4 257X364(mm)", "B4 257X364(mm)" },
    { "B3 364X514(mm)", "B3 364X514(mm)" },
    { "장32절지 89.5X257(mm)",
        "\xC0\xE5"
        "32\xC0\xFD\xC1\xF6 89.5X257(mm)" },
    { "장16절지 127X367(mm)",
        "\xC0\xE5"
        "16\xC0\xFD\xC1\xF6 127X367(mm)" },
    { "우편엽서 148X100(mm)", "\xBF\xEC\xC6\xED\xBF\xB1\xBC\xAD 148X100(mm)" },
    { "리갈 216X356(mm)", "\xB8\xAE\xB0\xA5 216X356(mm)" },
    { "레터지(외국 서류사이즈) 216X279(mm)",
        "\xB7\xB9\xC5\xCD\xC1\xF6(\xBF\xDC\xB1\xB9 \xBC\xAD\xB7\xF9\xBB\xE7\xC0\xCC\xC1\xEE) 216X279(mm)" },
    { "크라운판 176X248(mm)", "\xC5\xA9\xB6\xF3\xBF\xEE\xC6\xC7 176X248(mm)" },
    { "신국판 148X225(mm)", "\xBD\xC5\xB1\xB9\xC6\xC7 148X225(mm)" },
    { "타블로이드(B4) 257X364(mm)", "\xC5\xB8\xBA\xED\xB7\xCE\xC0\xCC\xB5\xE5(B4) 257X364(mm)" },
    { "일반 타블로이드 279X432(mm)", "\xC0\xCF\xB9\xDD \xC5\xB8\xBA\xED\xB7\xCE\xC0\xCC\xB5\xE5 279X432(mm)" },
} };

} // namespace nv::control
