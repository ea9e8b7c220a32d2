#include "main.h"

int main(int argc, char** argv) { return velyn::runApplication(argc, argv); }
