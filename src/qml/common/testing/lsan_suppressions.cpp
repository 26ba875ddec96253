// Leaks that LeakSanitizer reports in Qt and its libraries, not in our code, for every program that
// uses the QML test kit (compiled into each, so no environment is needed). Qt is built without
// frame pointers, so each rule names the frame next to the allocation.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:QSGTexture::QSGTexture\n"
         "leak:QImageData::create\n"
         "leak:QPixmap::fromImage\n"
         "leak:QPlatformIntegration::createPlatformPixmap\n"
         "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}
