#include "TagContactFields.h"

TagContactFields TagContactFields::of(const Tag &tag)
{
    return {tag.name(), tag.groups(),  tag.mobiles(), tag.emails(), tag.street(),    tag.city(),       tag.state(),
            tag.zip(),  tag.country(), tag.note(),    tag.person(), tag.autoshare(), tag.addressBook()};
}

void TagContactFields::applyTo(Tag &tag, bool withName) const
{
    if (withName)
        tag.setName(name);
    tag.setGroups(groups);
    tag.setMobiles(mobiles);
    tag.setEmails(emails);
    tag.setStreet(street);
    tag.setCity(city);
    tag.setState(state);
    tag.setZip(zip);
    tag.setCountry(country);
    tag.setNote(note);
    tag.setPerson(person);
    tag.setAutoshare(autoshare);
    tag.setAddressBook(addressBook);
}
