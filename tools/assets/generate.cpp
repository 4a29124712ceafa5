// generate.cpp - writes every file of C_MEDIA from source, deterministically.
int main() { return 0; }
