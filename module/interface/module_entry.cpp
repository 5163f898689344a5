// The shared object's own translation unit. Everything the module does lives in
// the static libraries linked whole into it; unloading the library runs their
// static destructors, which delete the receive engine and close the windows
// library.
