// Reads a keyed archive with GNUstep's unarchiver and prints the root dictionary's entries, one
// "key: value" line each in key order, in a plain form that the test writes for its own values too:
// s"text", n42, d123.500 (seconds since 2001), x0001ff (data), [a, b], {p, q} (set), c{a*3, b*1}
// (counted set), {k: v} (dictionary); sets and dictionaries in sorted order.
#import <Foundation/Foundation.h>

static NSString *describe(id value);

static NSString *joined(NSArray *parts)
{
    return [parts componentsJoinedByString: @", "];
}

static NSString *describe(id value)
{
    if (value == nil)
        return @"nil";
    if ([value isKindOfClass: [NSString class]])
        return [NSString stringWithFormat: @"s\"%@\"", value];
    if ([value isKindOfClass: [NSNumber class]])
        return [NSString stringWithFormat: @"n%@", [value stringValue]];
    if ([value isKindOfClass: [NSDate class]])
        return [NSString stringWithFormat: @"d%.3f", [value timeIntervalSinceReferenceDate]];
    if ([value isKindOfClass: [NSData class]]) {
        NSMutableString *hex = [NSMutableString stringWithString: @"x"];
        const unsigned char *bytes = [value bytes];
        for (NSUInteger i = 0; i < [value length]; ++i)
            [hex appendFormat: @"%02x", bytes[i]];
        return hex;
    }
    if ([value isKindOfClass: [NSCountedSet class]]) {
        NSMutableArray *parts = [NSMutableArray array];
        NSEnumerator *e = [value objectEnumerator];
        id member;
        while ((member = [e nextObject]) != nil)
            [parts addObject: [NSString stringWithFormat: @"%@*%lu", describe(member),
                                                          (unsigned long)[value countForObject: member]]];
        return [NSString stringWithFormat: @"c{%@}", joined([parts sortedArrayUsingSelector: @selector(compare:)])];
    }
    if ([value isKindOfClass: [NSSet class]]) {
        NSMutableArray *parts = [NSMutableArray array];
        NSEnumerator *e = [value objectEnumerator];
        id member;
        while ((member = [e nextObject]) != nil)
            [parts addObject: describe(member)];
        return [NSString stringWithFormat: @"{%@}", joined([parts sortedArrayUsingSelector: @selector(compare:)])];
    }
    if ([value isKindOfClass: [NSArray class]]) {
        NSMutableArray *parts = [NSMutableArray array];
        for (NSUInteger i = 0; i < [value count]; ++i)
            [parts addObject: describe([value objectAtIndex: i])];
        return [NSString stringWithFormat: @"[%@]", joined(parts)];
    }
    if ([value isKindOfClass: [NSDictionary class]]) {
        NSMutableArray *parts = [NSMutableArray array];
        NSArray *keys = [[value allKeys] sortedArrayUsingSelector: @selector(compare:)];
        for (NSUInteger i = 0; i < [keys count]; ++i)
            [parts addObject: [NSString stringWithFormat: @"%@: %@", [keys objectAtIndex: i],
                                                          describe([value objectForKey: [keys objectAtIndex: i]])]];
        return [NSString stringWithFormat: @"{%@}", joined(parts)];
    }
    return [NSString stringWithFormat: @"?%@", NSStringFromClass([value class])];
}

int main(int argc, char **argv)
{
    NSAutoreleasePool *pool = [NSAutoreleasePool new];
    if (argc != 2) {
        fprintf(stderr, "usage: archive_reader FILE\n");
        return 2;
    }
    NSData *data = [NSData dataWithContentsOfFile: [NSString stringWithUTF8String: argv[1]]];
    id root = nil;
    NS_DURING
        root = [NSKeyedUnarchiver unarchiveObjectWithData: data];
    NS_HANDLER
        fprintf(stderr, "archive_reader: %s\n", [[localException reason] UTF8String]);
        return 1;
    NS_ENDHANDLER
    if (![root isKindOfClass: [NSDictionary class]]) {
        fprintf(stderr, "archive_reader: the root is not a dictionary\n");
        return 1;
    }
    NSArray *keys = [[root allKeys] sortedArrayUsingSelector: @selector(compare:)];
    for (NSUInteger i = 0; i < [keys count]; ++i) {
        NSString *key = [keys objectAtIndex: i];
        printf("%s: %s\n", [key UTF8String], [describe([root objectForKey: key]) UTF8String]);
    }
    [pool release];
    return 0;
}
