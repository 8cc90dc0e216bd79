// Questions the documents put to their comic that the comic answers only once it holds its
// sheets and elements. Each hook calls the comic's own operation when the class has it and
// otherwise gives the answer that loses nothing, so the documents build and behave now and pick
// up the model's answers without change:
//   comicIsUsingImage  Comic::isUsingImage(uuid); without it every picture counts as used, so
//                      a save keeps them all.
//   validateComic      Comic::validate(); without it nothing is checked and the answer is true.
//   sheetHasPanels     Sheet::panelsInReadOrder(); without it, whether a direct element of the
//                      sheet answers isPanel.
//   cancelSheetWork    Comic::sheets() and Sheet::cancelAllOperations(); without them there is
//                      no background work to wait for.
#pragma once

#include <QString>

#include <concepts>

namespace ModelHooks {

template <typename C>
bool comicIsUsingImage(const C& comic, const QString& uuid)
{
    if constexpr (requires { { comic.isUsingImage(uuid) } -> std::convertible_to<bool>; })
        return comic.isUsingImage(uuid);
    else
        return true;
}

template <typename C>
bool validateComic(C& comic)
{
    if constexpr (requires { { comic.validate() } -> std::convertible_to<bool>; })
        return comic.validate();
    else if constexpr (requires { comic.validate(); }) {
        comic.validate();
        return true;
    } else
        return true;
}

template <typename C>
void cancelSheetWork(C& comic)
{
    if constexpr (requires { comic.sheets(); }) {
        for (const auto& sheet : comic.sheets()) {
            if constexpr (requires { sheet->cancelAllOperations(); })
                sheet->cancelAllOperations();
        }
    }
}

template <typename S>
bool sheetHasPanels(const S& sheet)
{
    if constexpr (requires { sheet.panelsInReadOrder(); })
        return !sheet.panelsInReadOrder().empty();
    else {
        for (const auto& element : sheet.elements())
            if (element && element->isPanel())
                return true;
        return false;
    }
}

}
