// A call up the order: the room above defines it.
int topOfTheHouse();

int fromTheGround() { return topOfTheHouse() + 1; }
