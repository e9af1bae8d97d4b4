// A static library whose only content is its embedded resources (its users reference nothing).
