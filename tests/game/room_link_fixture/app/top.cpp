// A call down the order, which links.
int fromTheGround();

int topOfTheHouse() { return 1; }

int callsDown() { return fromTheGround(); }
