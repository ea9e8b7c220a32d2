#include "app/entry.h"

int main(int argc, char** argv) { return velyn::runApplication(argc, argv); }
