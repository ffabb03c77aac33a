// Pravelin: the desktop shell around the embedded web interface.
#include "lib/run.hpp"

int main(int argc, char** argv) { return pravelin::run(argc, argv); }
