/*
 * Pairs the media file factory's init and term functions with their library step during static
 * initialisation.
 */
#include "media/library_init.h"
#include "mediafile/media_file_factory.h"

namespace {

const bool g_registered =
    media::RegisterLibraryStep(media::LibraryStep::MediaFileFactory, &media::InitMediaFileFactory,
                               &media::TermMediaFileFactory);

}  // namespace
