// Process entry: start-up in one explicit order, then the host protocol.
int main() { return 0; }
