#include "run/SpreadMake.h"

#include "compose/SpreadCompose.h"
#include "decode/PageDecode.h"

namespace vornalis {

void MakeSpread(Raster& LeftImage, Raster& RightImage, const std::vector<std::string>& pageList,
                const std::string& sourceFolderText, std::size_t spreadIndex, Binding binding,
                std::int32_t Nodo) {
    const PagePair pair = PairPages(pageList.size(), spreadIndex, binding);
    if (pair.left == spreadIndex) {
        AFAssign(LeftImage, pageList, pair.left, sourceFolderText);
        AFAssign(RightImage, pageList, pair.right, sourceFolderText);
    } else {
        AFAssign(RightImage, pageList, pair.right, sourceFolderText);
        AFAssign(LeftImage, pageList, pair.left, sourceFolderText);
    }
    ComposeSpread(LeftImage, RightImage, Nodo);
}

} // namespace vornalis
