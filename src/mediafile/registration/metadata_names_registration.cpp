/*
 * Registers init and term functions for four sets of metadata names as library steps during static
 * initialisation.
 */
#include "media/library_init.h"
#include "mediafile/metadata_names.h"

namespace {

// The array exists for its initialisers, which run in the order written: fade, tag, item, then
// broadcast names.
const bool g_registered[] = {
    media::RegisterLibraryStep(media::LibraryStep::MetadataFadeNames, &media::InitMetadataFadeNames,
                               &media::TermMetadataFadeNames),
    media::RegisterLibraryStep(media::LibraryStep::MetadataTagNames, &media::InitMetadataTagNames,
                               &media::TermMetadataTagNames),
    media::RegisterLibraryStep(media::LibraryStep::MetadataItemNames, &media::InitMetadataItemNames,
                               &media::TermMetadataItemNames),
    media::RegisterLibraryStep(media::LibraryStep::MetadataBroadcastNames, &media::InitMetadataBroadcastNames,
                               &media::TermMetadataBroadcastNames),
};

}  // namespace
